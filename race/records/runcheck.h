// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A submitted run checked as the server ranks it: a ghost file of format 3,
// made by this very build, its player's signature holding, and its inputs
// replayed with the game core to the very time it claims. Anything else is
// refused in one line for the player.
#include <optional>
#include <string>

#include "race/records/recordstore.h"

namespace records {

// The run to keep (its submittedAt left for the caller), or nothing with why.
std::optional<RecordStore::Run> checkSubmission(const std::string& ghostText, const std::string& build,
                                                std::string& why);

}  // namespace records
