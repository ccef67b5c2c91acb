// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What made this executable, as far as it can decide a replay: the version and
// commit, the compiler and build type, the processor family (fixed when the
// build was configured) and the Bullet library it runs with. Two builds are
// "the same" when these strings are equal: only then is a recorded run
// expected to play back step for step, since another compiler, other flags,
// another Bullet or another processor can round a float differently.
#include <string>

std::string buildId();

// The release: core/version.h.
#include "core/version.h"
