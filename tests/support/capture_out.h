// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard output of a block kept as text: the lines a library prints are
// checked, and kept off the test's own output.
#include <iostream>
#include <sstream>
#include <string>

class CaptureOut {
public:
    CaptureOut() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~CaptureOut() { std::cout.rdbuf(old); }
    CaptureOut(const CaptureOut&) = delete;
    CaptureOut& operator=(const CaptureOut&) = delete;
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* old;
};
