// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Labelled OpenGL error reporting. Checks run from process start; the entry
// point keeps them on only when started with two or more arguments.
#include <string>

void setDebugChecks(bool enabled);
bool debugChecksEnabled();

// Prints "Error <label>: <description>" for every queued GL error, emptying
// the queue. When checks are disabled nothing is called, so errors stay queued.
void checkGLError(const std::string& label);
