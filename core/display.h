// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the X display can be reached. The window library aborts (a core dump,
// status 134) when it cannot open the display; asking first turns that into a
// clear line on standard error and an ordinary failure status.
bool displayReachable();
