#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# QUORREL_SANITIZE=1 runs it under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/deps.sh test
dir=$(bash tools/build.sh | tail -n 1)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ "${QUORREL_SANITIZE:-0}" = 1 ] && [ -z "${ALSOFT_DRIVERS:-}" ]; then
  # Without a sound card, alsa-lib leaks inside a plugin it then unloads, which
  # LeakSanitizer cannot attribute or suppress; OpenAL's null device avoids ALSA.
  # The plain run keeps testing the game without any audio device.
  export ALSOFT_DRIVERS=null
fi

ctest=(ctest --test-dir "$dir" --output-on-failure -j 2 "$@")
if [ -n "${DISPLAY:-}" ]; then
  "${ctest[@]}"
else
  # The GL and end-to-end tests need an X server: bring our own.
  xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest[@]}"
fi
