// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <sstream>
#include <string>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/diagnostics.h"
#include "support/gl_context.h"

namespace {

// Captures what checkGLError prints by swapping the buffer of std::cout around the call, so the
// test can compare the exact text for GL errors it provokes on purpose.
std::string checkOutput(const std::string& label)
{
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    checkGLError(label);
    std::cout.rdbuf(old);
    return captured.str();
}

}  // namespace

TEST(Diagnostics, ReportsEveryQueuedErrorOnlyWhileEnabled)
{
    testWindow();
    // Errors left by earlier work would otherwise be reported under the first label compared
    // below.
    checkOutput("drain");
    glLineWidth(-1.0f);  // Mesa keeps one pending error at a time
    EXPECT_EQ(checkOutput("label"), "Error label: invalid value\n");
    EXPECT_EQ(checkOutput("clean"), "");

    setDebugChecks(false);
    glEnable(0xFFFF);
    EXPECT_EQ(checkOutput("off"), "");  // nothing called: the error stays queued
    setDebugChecks(true);
    EXPECT_EQ(checkOutput("later"), "Error later: invalid enumerant\n");
}
