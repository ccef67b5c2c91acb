// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole file as text (empty when it cannot be read), for tests of the files the game writes.
#include <fstream>
#include <sstream>
#include <string>

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
