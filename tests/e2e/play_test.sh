#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Playing with real X input: START, W walks, the mouse turns the view, Space
# jumps; P opens the pause menu, under which the level stands still, its
# OPTIONS come back to it, RESTART plays the level from its start again and
# TITLE brings the title back; EXIT ends the game.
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

# F3 shows the frame figures in the bottom-left corner, and hides them again.
overlay_pixels() { count_colour "$1" 0 450 700 50 255,255,76; }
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

# PAUSE (P): the menu over the level, which stands still under it. The
# menu's buttons from x 250 to 749, y from the top: RESUME 175-199, RESTART
# 225-249, OPTIONS 275-299, TITLE 325-349; the focus outline is the two
# columns 246-247 left of a button. The trace says at which step the menu
# opened and closed.
focus=255,216,25
timer() { convert "$1" -crop 200x40+400+0 +repage "$2"; }  # the HUD's timer, top centre
menu_trace() { sed -n "s/^menu $1 at step //p" "$WORK/run.out" | tail -n 1; }
xdotool key p
settle "$win" "$WORK/menu.png" 250 187 0,170,0 1 246 187 $focus 3 || fail "P opens the pause menu, the focus on RESUME"
wait_for_line "$WORK/run.out" '^menu opened at step [0-9]+$' || fail "the trace says the menu opened"
opened=$(menu_trace opened)
xdotool key Down
settle "$win" "$WORK/menu-down.png" 246 237 $focus 3 || fail "Down moves the focus to RESTART"
timer "$WORK/menu.png" "$WORK/timer1.png"
timer "$WORK/menu-down.png" "$WORK/timer2.png"
check "the timer stands still under the menu" \
  test "$(compare -metric AE "$WORK/timer1.png" "$WORK/timer2.png" null: 2>&1 | cut -d' ' -f1)" = 0
# OPTIONS, clicked; Escape there comes back to the paused level.
xdotool mousemove --window "$win" 500 287 click 1
settle "$win" "$WORK/menu-options.png" 300 422 85,85,0 1 || fail "OPTIONS opens the options screen"
xdotool key Escape
settle "$win" "$WORK/menu-back.png" 250 187 0,170,0 1 246 287 $focus 3 ||
  fail "Escape on the options comes back to the menu, the focus on OPTIONS"
xdotool key p
wait_for_line "$WORK/run.out" '^menu closed at step [0-9]+$' || fail "P closes the menu"
closed=$(menu_trace closed)
check "no step while the menu was open, the options too (opened at $opened, closed at $closed)" \
  test "$opened" = "$closed"
shown_level "$win" "$WORK/resumed.png" || fail "the level shows again without the menu"
n=$(eye_lines)
wait_eye_after "$n" || fail "the level runs on after the menu"

# RESTART: the level again from its start, and played: its first traced
# second is the run's first.
xdotool key p
settle "$win" "$WORK/menu2.png" 246 187 $focus 3 || fail "P opens the menu again, the focus on RESUME"
xdotool key Down Return
wait_for_line "$WORK/run.out" '^menu closed at step 0$' || fail "RESTART starts the level again and closes the menu"
first_eye=$(grep -m 1 '^eye ' "$WORK/run.out")
eye_after_restart() { awk '/^menu closed at step 0$/ { r = 1; next } r && /^eye / { print; exit }' "$WORK/run.out"; }
for _ in $(seq 1 900); do [ -n "$(eye_after_restart)" ] && break; sleep 0.1; done
check "the restarted level plays its start again ($(eye_after_restart); first $first_eye)" \
  test "$(eye_after_restart)" = "$first_eye"

# TITLE: the title again, with its buttons' colours.
xdotool key p
settle "$win" "$WORK/menu3.png" 246 187 $focus 3 || fail "P opens the menu a third time"
xdotool key Down Down Down Return
settle "$win" "$WORK/title.png" 300 140 85,0,0 1 300 240 0,85,0 1
check "TITLE brings the title back (START highlight)" looks "$WORK/title.png" 300 140 85,0,0 1
check "and EXIT" looks "$WORK/title.png" 300 240 0,85,0 1
xdotool mousemove --window "$win" 500 240 click 1
wait_exit
check "EXIT ends the game with status 0 (got $STATUS)" test "$STATUS" = 0
finish
