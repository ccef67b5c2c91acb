#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# F12 saves the frame as shown: a PNG of the window's size, right way up,
# matching a picture taken from outside; a data folder that cannot be used is
# said in one line and the game goes on.
source "$(dirname "$0")/lib.sh"

export XDG_DATA_HOME="$WORK/data"
open_game "$WORK/run.out"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 900 480  # away from the buttons: the title stands still
settle "$win" "$WORK/outside.png" 300 140 85,0,0 1 300 240 0,85,0 1 || fail "the title settles"
xdotool key F12
wait_for_line "$WORK/run.out" '^Screenshot saved to ' || fail "F12 says where it saved"
saved=$(sed -n 's/^Screenshot saved to //p' "$WORK/run.out" | head -n 1)
screenshot "$win" "$WORK/outside.png"
check "the file is in the data folder's screenshots ($saved)" \
  bash -c "[[ '$saved' =~ ^$XDG_DATA_HOME/quorrel/screenshots/quorrel-[0-9]{8}-[0-9]{6}\.png$ ]] && [ -f '$saved' ]"
check "it is a 1000x500 PNG" test "$(identify -format '%m %wx%h' "$saved" 2>/dev/null)" = "PNG 1000x500"
differ=$(compare -metric AE -fuzz 2% "$saved" "$WORK/outside.png" null: 2>&1 | cut -d' ' -f1)
check "it matches the window seen from outside ($differ pixels differ)" test "${differ%.*}" -lt 2500
check "right way up: START's red frame near the top" looks "$saved" 300 140 85,0,0 2
xdotool key F12
for _ in $(seq 1 1200); do [ "$(grep -c '^Screenshot saved to ' "$WORK/run.out")" -ge 2 ] && break; sleep 0.1; done
second=$(sed -n 's/^Screenshot saved to //p' "$WORK/run.out" | sed -n 2p)
check "a second one gets a name of its own ($second)" bash -c "[ -n '$second' ] && [ '$second' != '$saved' ] && [ -f '$second' ] && [ -f '$saved' ]"
"$X11_CLOSE" "$win"
wait_exit

# A file where the data folder should be: one line, and the game goes on.
export XDG_DATA_HOME="$WORK/blocked"
mkdir -p "$XDG_DATA_HOME"
: > "$XDG_DATA_HOME/quorrel"
open_game "$WORK/blocked.out" "blocked"
wait_title "$win" "$WORK/blocked.png" || fail "the title is shown"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key F12
wait_for_line "$WORK/blocked.out" '^Screenshot not saved: ' || fail "a folder that cannot be used is said"
check "in one line" test "$(grep -c '^Screenshot' "$WORK/blocked.out")" = 1
xdotool mousemove --window "$win" 500 237 click 1
wait_exit
check "the game went on: EXIT ends it with status 0 (got $STATUS)" test "$STATUS" = 0
finish
