// SPDX-License-Identifier: GPL-3.0-or-later
// TEMPORARY: until the ghost proof (parseGhost, replayGhost, the signature) is merged.
#include "race/records/runcheck.h"

namespace records {

std::optional<RecordStore::Run> checkSubmission(const std::string&, const std::string&, std::string& why)
{
    why = "This server cannot check runs yet";
    return std::nullopt;
}

}  // namespace records
