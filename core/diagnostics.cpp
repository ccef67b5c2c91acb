// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/diagnostics.h"

#include <iostream>

#include <GL/glew.h>
#include <GL/glu.h>

namespace {
// Prints queued OpenGL errors under the caller's label, behind one switch for the whole process.
// The flag is stored inverted: its initial false leaves the checks on until setDebugChecks turns
// them off.
bool checksDisabled = false;
}

void setDebugChecks(bool enabled)
{
    checksDisabled = !enabled;
}

bool debugChecksEnabled()
{
    return !checksDisabled;
}

void checkGLError(const std::string& label)
{
    if (checksDisabled)
        return;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        const GLubyte* text = gluErrorString(error);
        std::cout << "Error " << label << ": "
                  << (text ? reinterpret_cast<const char*>(text) : "unknown error") << std::endl;
    }
}
