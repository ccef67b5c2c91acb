// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screenshots: the frame as shown, saved as a PNG named after the moment,
// in the player's data folder.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// $XDG_DATA_HOME/quorrel/screenshots (~/.local/share/quorrel/screenshots when
// unset), or empty when neither it nor HOME names a folder.
std::string screenshotFolder();

// "quorrel-YYYYMMDD-HHMMSS.png" for the local time t, with "-2", "-3"... before
// the extension while a file of that name exists in folder.
std::string screenshotName(const std::string& folder, std::time_t t);

// Writes the pixels (RGBA, width x height, bottom row first as GL reads
// them) right way up as an opaque RGB PNG into folder (made if missing):
// into a temporary file made there, flushed to the disk, then linked to a
// name no file has yet. Returns the path, or empty with why set (the
// system's reason, as "No space left on device"); a failure leaves no file.
std::string saveScreenshot(const std::string& folder, std::time_t t, int width, int height,
                           const std::vector<uint8_t>& bottomUp, std::string& why);
