#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the game under a virtual X server and takes a picture of its window.
# Usage: tools/headless_run.sh GAME PICTURE SECONDS [game arguments...]
# The picture (PNG) is taken once the level has been played for SECONDS of the
# game's own time (counted by its QUORREL_TRACE lines, so a busy machine that
# runs the game slowly still gets the same moment); the game's output goes to
# PICTURE.log. The caller sets what the game does through its environment
# (QUORREL_START, QUORREL_AUTOPILOT, QUORREL_SEED, and QUORREL_FRAMES, which
# must leave the game running past that moment: it ends the run).
# Ends with 0 when the picture was taken and the game ended cleanly.
set -uo pipefail

if [ -z "${QUORREL_HEADLESS_INNER:-}" ]; then
  [ $# -ge 3 ] || { echo "usage: $0 GAME PICTURE SECONDS [game arguments...]" >&2; exit 2; }
  # -noreset: a server reset when a client leaves would race the game's connection.
  QUORREL_HEADLESS_INNER=1 exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$@"
fi

game=$1 picture=$2 seconds=$3
shift 3
log="$picture.log"
rm -f "$picture"
QUORREL_TRACE=1 "$game" "$@" >"$log" 2>&1 &
pid=$!

# Whether the game still runs (a child that ended stays as a zombie until waited for).
running() {
  local state
  state=$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)
  [ -n "$state" ] && [ "$state" != Z ]
}

finish() {
  wait "$pid"
  local status=$?
  [ "$status" -eq 0 ] || { echo "The game ended with status $status; the end of its output:" >&2; tail -n 15 "$log" >&2; exit "$status"; }
  [ -s "$picture" ] || exit 1
  exit 0
}

# Its window, once mapped. The polls only bound a game that is stuck; a busy
# machine may take a minute to build the level.
win=
for _ in $(seq 1 1200); do
  win=$(xdotool search --onlyvisible --name '^Quorrel$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  running || { echo "The game ended before its window appeared." >&2; finish; }
  sleep 0.1
done
[ -n "$win" ] || { echo "The game's window did not appear." >&2; kill "$pid"; finish; }

# The level played for the given time: one "eye" line per second of play.
for _ in $(seq 1 6000); do
  [ "$(grep -c '^eye ' "$log")" -ge "$seconds" ] && break
  running || { echo "The game ended before its level had played ${seconds} s." >&2; finish; }
  sleep 0.1
done

# The window's own contents; taken again while it shows nothing but one colour
# (a frame not yet drawn into it).
for _ in $(seq 1 50); do
  running || break
  if import -window "$win" "$picture" 2>/dev/null &&
     [ "$(convert "$picture" -format '%[fx:standard_deviation>0.02]' info: 2>/dev/null)" = 1 ]; then
    break
  fi
  rm -f "$picture"
  sleep 0.1
done
[ -s "$picture" ] || echo "No picture of the game's window could be taken." >&2
finish
