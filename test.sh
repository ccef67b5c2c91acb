#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs the whole test suite.
# QUORREL_SANITIZE=1 runs it under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/deps.sh test
dir=$(bash tools/build.sh test)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  # Mesa unloads its software rasteriser at exit; a leak inside it then has no
  # module name to suppress by. Keeping it loaded lets tests/lsan.supp name it.
  dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
  asan=$(g++ -print-file-name=libasan.so)
  [ -n "$dri" ] && [ -f "$asan" ] && export QUORREL_GAME_PRELOAD="$asan:$dri"
fi

ctest=(ctest --test-dir "$dir" --output-on-failure -j 2 "$@")
if [ -n "${DISPLAY:-}" ]; then
  "${ctest[@]}"
else
  # The GL and end-to-end tests need an X server: bring our own. -noreset: by
  # default the server resets when its last client leaves, and a game started
  # during that reset cannot connect (the end-to-end scripts start one after another).
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${ctest[@]}"
fi
