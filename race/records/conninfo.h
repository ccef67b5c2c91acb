// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PostgreSQL connection string as it may be printed: its password, in a
// URL (postgresql://user:PASSWORD@host/db or ?password=) or as a key=value
// word, replaced by "***". Everything else is kept, so that the line still
// says where the boards are.
#include <string>

namespace records {

std::string maskedConninfo(const std::string& conninfo);
// Whether the text is a PostgreSQL URL (postgresql:// or postgres://).
bool isPostgresUrl(const std::string& text);

}  // namespace records
