#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's speed as a player meets it: the game itself, fullscreen on the
# X screen, from a settings file that holds only `fullscreen = 1` and the
# given lines (so with none, a first start: the renderer chooses the
# antialiasing), the autopilot playing seed 302 for FRAMES frames. Prints
# the game's own lines about its window, its choice and its frames (median
# and 99th-percentile work time a frame) and its speed (game time over real
# time), RUNS times. Without a display it brings a virtual one of 1280x1024.
# To mimic a 2-core machine, pin it: taskset -c 0,1 bench/play_speed.sh
# Usage: bench/play_speed.sh [BUILD_DIR] [FRAMES] [RUNS] [SETTINGS LINE...]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
build=${1:-build}
frames=${2:-1800}
runs=${3:-3}
shift $(( $# < 3 ? $# : 3 ))
game=${QUORREL_GAME:-$build/quorrel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "seed 302, autopilot, $frames frames, fullscreen$([ $# -gt 0 ] && printf ', %s' "$@")"
for run in $(seq "$runs"); do
  rm -rf "$work/config" "$work/data"
  mkdir -p "$work/config/quorrel"
  printf '%s\n' "fullscreen = 1" "$@" > "$work/config/quorrel/settings.ini"
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" QUORREL_SEED=302 QUORREL_START=1 \
    QUORREL_AUTOPILOT=1 QUORREL_FRAMES="$frames" "$game" > "$work/out" 2>/dev/null || true
  echo "run $run: $(grep -E '^(antialiasing level:|frames |speed )' "$work/out" | tr '\n' ' ')"
  grep -E '^The (renderer|game runs)' "$work/out" | sed 's/^/  /'
done
