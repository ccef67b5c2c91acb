#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The others as a racing game draws them across a real bad path: runs
# tests/e2e/race_lossy_path_test.sh (the server and its two bots in one
# network namespace, two games in another, a vde2 wire between them) once
# on the wire alone and RUNS times at 150 +- 50 ms each way with 5 % lost,
# and prints, from the standing game's trace (tests/support/trace_motion.py),
# how each other capsule moved while it walked: the share of frames it stood
# and its largest step over the mean. Capsules 1 and 2 are the bots, which
# the server plays itself; ALPHA is the game on the autopilot, whose inputs
# cross the path to the server before its places cross it back. Then the
# worst of the runs.
# Usage: bench/race_lossy_path.sh [BUILD_DIR] [RUNS]   (BUILD_DIR built with the
# tests; as root, where network namespaces and tap devices may be made)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
if [ ! -x "$build/quorrel" ] || [ ! -x "$build/quorrel_server" ] || [ ! -x "$build/tests/x11_close" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORREL_TESTS=ON >/dev/null
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" --target quorrel quorrel_server x11_close >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x=()
[ -n "${DISPLAY:-}" ] || x=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

# run NAME DELAY LOSS: one race; its figures go to $work/NAME.figures.
run() {
  local status=0
  QUORREL_WIRE_DELAY=$2 QUORREL_WIRE_LOSS=$3 QUORREL_MOTION_TRACE="$work/$1.trace" \
    "${x[@]}" bash tests/e2e/race_lossy_path_test.sh "$build/quorrel" . "$build/tests/x11_close" \
    > "$work/$1.log" 2>&1 || status=$?
  if [ "$status" = 77 ]; then
    grep '^skipped' "$work/$1.log"
    exit 1
  fi
  [ "$status" = 0 ] || { echo "$1: the race failed (status $status):"; grep -E '^FAIL' "$work/$1.log" || tail -n 5 "$work/$1.log"; }
  [ -f "$work/$1.trace" ] || return 0
  # The bots are 1 and 2; ALPHA's number is the one the server gave it.
  local alpha
  alpha=$(sed -nE 's/^ok: the server admits ALPHA \(([0-9]+)\)$/\1/p' "$work/$1.log")
  python3 tests/support/trace_motion.py "$work/$1.trace" | sed -E "s/^other ${alpha:-none}:/ALPHA:/" > "$work/$1.figures"
  sed "s/^/$1: /" "$work/$1.figures"
  grep "^the wire's round trips" "$work/$1.log" | sed "s/^/$1: /"
}

# worst WHO PATTERN FILES...: the highest share stood and largest step of
# the capsules whose lines start with PATTERN, in those runs.
worst() {
  local who=$1 pattern=$2; shift 2
  cat "$@" 2>/dev/null | awk -v who="$who" -v pattern="$pattern" '
    $0 ~ pattern {
      match($0, /stood in [0-9.]+ %/); s = substr($0, RSTART + 9, RLENGTH - 11) + 0
      match($0, /largest step [0-9.]+ x/); l = substr($0, RSTART + 13, RLENGTH - 15) + 0
      if (s > stood) stood = s
      if (l > largest) largest = l
      seen++
    }
    END { if (seen) printf "%s: stood in at most %.2f %% of frames, largest step at most %.2f x the mean\n", who, stood, largest }'
}

run wire 0 0
for i in $(seq "$runs"); do run "lossy$i" 150+50 5; done
echo
echo "the wire alone:"
worst "  the bots" '^other [12]:' "$work/wire.figures"
worst "  ALPHA, on the autopilot" '^ALPHA:' "$work/wire.figures"
echo "150 +- 50 ms each way, 5 % lost, the worst of $runs runs:"
lossy=()
for i in $(seq "$runs"); do lossy+=("$work/lossy$i.figures"); done
worst "  the bots" '^other [12]:' "${lossy[@]}"
worst "  ALPHA, on the autopilot" '^ALPHA:' "${lossy[@]}"
