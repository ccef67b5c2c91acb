#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A left click on START, with real X input, shows a level: sky at the top, the
# lit scene below, the title gone; the level is built once and its seed printed.
source "$(dirname "$0")/lib.sh"

count_lit() {  # count_lit FILE X Y W H: pixels brighter than a dark grey
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 8% -format '%[fx:int(mean*w*h+0.5)]' info:
}

export QUORREL_SEED=7
open_game "$WORK/run.out"
wait_title "$win" "$WORK/title.png" || fail "the title is shown"
xdotool mousemove --window "$win" 500 137 click 1
wait_for_line "$WORK/run.out" '^gen done$' || fail "the level is built"
shown_level "$win" "$WORK/level.png" || fail "sky at the top"
check "sky across the top rows" test "$(count_colour "$WORK/level.png" 0 0 1000 20 0,153,255)" -gt 5000
lit=$(( $(count_lit "$WORK/level.png" 0 250 1000 250) - $(count_colour "$WORK/level.png" 0 250 1000 250 0,153,255) ))
check "a lit scene in the lower half ($lit pixels)" test "$lit" -gt 20000
check "the title's red START frame is gone" test "$(count_colour "$WORK/level.png" 0 0 1000 500 170,0,0)" = 0
check "the title's green EXIT frame is gone" test "$(count_colour "$WORK/level.png" 0 0 1000 500 0,170,0)" = 0
check "seed printed before gen done" test "$(grep -nE '^(level seed 7|gen done)$' "$WORK/run.out" | cut -d: -f2 | tr '\n' ' ')" = "level seed 7 gen done "
check "built once" test "$(grep -c '^gen done$' "$WORK/run.out")" = 1
"$X11_CLOSE" "$win"
wait_exit
check "closed from the level with status 0 (got $STATUS)" test "$STATUS" = 0
finish
