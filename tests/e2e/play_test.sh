#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Playing with real X input: START, W walks, the mouse turns the view, Space
# jumps, Escape brings the title back, EXIT ends the game.
source "$(dirname "$0")/lib.sh"

differs() {  # differs A.png B.png: more than 1000 pixels changed
  local n; n=$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${n%.*}" -gt 1000 ]
}
eye_lines() { grep -c '^eye ' "$WORK/run.out"; }
wait_eye_after() {  # wait_eye_after N: until more than N eye lines were printed (a slow build takes long)
  for _ in $(seq 1 900); do [ "$(eye_lines)" -gt "$1" ] && return 0; sleep 0.1; done
  return 1
}

export QUORREL_SEED=7 QUORREL_TRACE=1
open_game "$WORK/run.out"
wait_title "$win" "$WORK/title0.png" || fail "the title is shown"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 500 137 click 1
wait_for_line "$WORK/run.out" '^gen done$' || fail "START builds the level"
wait_eye_after 1 || fail "the level runs"
screenshot "$win" "$WORK/still.png"
before=$(grep '^eye ' "$WORK/run.out" | tail -n 1)

# Walk: hold W for under a second. The tower's platform ends 5.4 units ahead:
# at full speed (4 units a second) the player stays on it, so the jump below
# starts from the platform and not in a fall past its edge.
n=$(eye_lines)
xdotool keydown w; sleep 0.8; xdotool keyup w
wait_eye_after $((n + 1)) || fail "still running after walking"
after=$(grep '^eye ' "$WORK/run.out" | tail -n 1)
screenshot "$win" "$WORK/walked.png"
check "W moves the player ($before -> $after)" test "$before" != "$after"
check "W changes the view" differs "$WORK/still.png" "$WORK/walked.png"

# Look: move the mouse to the right.
n=$(eye_lines)
xdotool mousemove_relative -- 150 0
# Two more eye lines: at least one whole second of steps (and their frames) after the move.
wait_eye_after $((n + 1)) || fail "still running after the mouse moved"
screenshot "$win" "$WORK/turned.png"
check "the mouse turns the view" differs "$WORK/walked.png" "$WORK/turned.png"

# Jump: Space once the player stands (two eye lines in a row alike).
for _ in $(seq 1 900); do
  [ "$(grep '^eye ' "$WORK/run.out" | tail -n 2 | uniq | wc -l)" = 1 ] && break
  sleep 0.1
done
xdotool key space
wait_for_line "$WORK/run.out" '^jump at ' || true
check "Space jumps" grep -q '^jump at ' "$WORK/run.out"

# F3 shows the frame figures in the top-left corner, and hides them again.
overlay_pixels() { count_colour "$1" 0 0 700 40 255,255,76; }
# overlay_until FILE TEST: screenshots until the overlay's pixel count passes TEST ("-gt 100").
overlay_until() {
  for _ in $(seq 1 300); do
    screenshot "$win" "$1"
    test "$(overlay_pixels "$1")" $2 && return 0
    sleep 0.2
  done
  return 1
}
xdotool key F3
overlay_until "$WORK/overlay.png" "-gt 100"
shown=$(overlay_pixels "$WORK/overlay.png")
check "F3 shows the frame figures ($shown pixels)" test "$shown" -gt 100
xdotool key F3
overlay_until "$WORK/no-overlay.png" "-eq 0"
check "F3 again hides them" test "$(overlay_pixels "$WORK/no-overlay.png")" = 0

# Escape: the title again, with its buttons' colours.
xdotool key Escape
settle "$win" "$WORK/title.png" 300 140 85,0,0 1 300 240 0,85,0 1
check "Escape brings the title back (START highlight)" looks "$WORK/title.png" 300 140 85,0,0 1
check "and EXIT" looks "$WORK/title.png" 300 240 0,85,0 1
xdotool mousemove --window "$win" 500 240 click 1
wait_exit
check "EXIT ends the game with status 0 (got $STATUS)" test "$STATUS" = 0
finish
