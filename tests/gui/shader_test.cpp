// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <fstream>
#include <string>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "core/diagnostics.h"
#include "gui/handler.h"
#include "support/gl_context.h"

// A shader that does not compile is as fatal as a missing one: the
// compiler's log, one line naming the file, and the shader exit status.
TEST(ShadersDeathTest, AShaderThatDoesNotCompileEndsTheGame)
{
    const std::string path = "/tmp/quorrel-one-byte.shader";
    std::ofstream(path) << "x";
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child is this program run again, so it reads the sanitizers'
    // options afresh: no leak check at its exit, where the software
    // rasteriser's threads, ending at the same time, can crash the leak
    // checker's tracer. What the child leaks on a fatal exit is not the point.
    const char* before = std::getenv("ASAN_OPTIONS");
    const std::string kept = before ? before : "";
    setenv("ASAN_OPTIONS", (kept + (kept.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    EXPECT_EXIT(
        {
            testWindow();
            gHandler.compileShader(GL_VERTEX_SHADER, path);
        },
        testing::ExitedWithCode(310 & 0xff),
        "Compile failure in vertex shader:\n(.|\n)*Shader file \"/tmp/quorrel-one-byte.shader\" does not compile\n$");
    if (before)
        setenv("ASAN_OPTIONS", kept.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

TEST(Shaders, ProgramsReportSourcesAndShaderNamesWithChecksOff)
{
    testWindow();
    setDebugChecks(false);
    testing::internal::CaptureStdout();
    const GLuint a = gHandler.loadProgram("Vert.shader", "Frag.shader");
    const GLuint b = gHandler.loadProgram("VertLighting.shader", "Frag.shader");
    glUseProgram(0xdead);  // a pending error that checks switched off must not report
    checkGLError("probe");
    const std::string out = testing::internal::GetCapturedStdout();
    while (glGetError() != GL_NO_ERROR) {
    }
    setDebugChecks(true);
    EXPECT_EQ(out.find("Error "), std::string::npos) << out;
    EXPECT_NE(a, b);
    EXPECT_NE(out.find("SOURCE:\n#version"), std::string::npos);
    // Frag.shader read and compiled twice: two distinct fragment shaders.
    const size_t first = out.find("FRAG="), second = out.find("FRAG=", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(std::stoi(out.substr(first + 5)), std::stoi(out.substr(second + 5)));
    EXPECT_NE(out.find("GVERT="), std::string::npos);
    GLint linked = 0;
    glGetProgramiv(b, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // The shared vocabulary sits at the same location in every program.
    for (const char* name : {"projMatrix", "viewMatrix", "transMatrix", "rotMatrix", "mulCol"})
        EXPECT_EQ(glGetUniformLocation(a, name), glGetUniformLocation(b, name)) << name;
    EXPECT_EQ(glGetAttribLocation(a, "col"), glGetAttribLocation(b, "col"));
}
