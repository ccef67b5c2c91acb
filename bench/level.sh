#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# START to the first shown level frame, as a player waits for it: the game with
# QUORREL_START=1 and a fixed seed, RUNS times, the median of its "level X ms".
# Usage: bench/level.sh [BUILD_DIR] [RUNS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
seed=${3:-7}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
fi
times=()
for _ in $(seq "$runs"); do
  times+=("$(QUORREL_SEED=$seed QUORREL_START=1 QUORREL_FRAMES=20 "$build/quorrel" 2>/dev/null |
             grep -oE 'level [0-9.]+ ms' | grep -oE '[0-9.]+')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "START to first level frame: median ${median} ms over $runs runs (seed $seed; all: ${times[*]})"
