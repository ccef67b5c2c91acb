#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up cost: the game to its first title frame and exit (QUORREL_FRAMES=1)
# against a bare program that opens the same window, context and audio device
# and shows one cleared frame. Prints the median wall time of RUNS runs and the
# peak memory of each.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (BUILD_DIR configured with -DQUORREL_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-15}
if [ ! -x "$build/bench/bare_window" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORREL_BENCH=ON -DQUORREL_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target quorrel bare_window >/dev/null
fi
game=${QUORREL_GAME:-$build/quorrel}

measure() {  # measure NAME COMMAND...: median seconds and the peak line of the last run
  local name=$1; shift
  local times=() peak=""
  for _ in $(seq "$runs"); do
    local start end out
    start=$(date +%s.%N)
    out=$("$@" 2>/dev/null | grep -oE 'peak [0-9.]+ MiB' | tail -n 1)
    end=$(date +%s.%N)
    times+=("$(awk "BEGIN { printf \"%.3f\", $end - $start }")")
    peak=$out
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  echo "$name: median ${median} s over $runs runs, $peak"
}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
fi
measure "bare window" "$build/bench/bare_window"
measure "game, first title frame" env QUORREL_FRAMES=1 "$game"
