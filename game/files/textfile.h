// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's small text files (settings, records): read only when they are
// what they should be, written so that a crash leaves the old file or the new.
#include <cstddef>
#include <string>

// Reads a regular file of at most maxBytes into text. A missing file (or a
// missing folder on its path) reads as empty and is fine. Anything else there
// that cannot be read as such a file (a folder, a device, a pipe, a larger
// file, no permission) returns false with why set: such a file must never be
// written over. A pipe or a device is never opened.
bool readSmallTextFile(const std::string& path, size_t maxBytes, std::string& text, std::string& why);

// Creates the missing folders of path, writes text to a new file of a name no
// file had beside it (path + "." and six random characters), flushes it to the
// disk, closes it, and renames it over path. Nothing else standing in the
// folder is ever opened or removed. False when any of it failed: the new file
// is then removed, path is left as it was, and *why (when given) says which
// step failed and the system's reason ("cannot be written (No space left on
// device)"). `mode` (less the umask) is the file's: 0600 for a secret.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* why = nullptr,
                         unsigned mode = 0644);
