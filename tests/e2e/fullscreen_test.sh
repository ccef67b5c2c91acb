#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# F11: the window covers the whole (virtual) screen and comes back to its own
# size; buttons take clicks either way, a level draws over the whole screen,
# the view does not turn over either switch (its yaw and pitch, as the trace
# prints them), and the next start opens the way the game was left.
source "$(dirname "$0")/lib.sh"

settings="$XDG_CONFIG_HOME/quorrel/settings.ini"
# A level of known shape: on a random level a tower or the pyramid can stand in
# front of the spawn and cover the far corner, which is then rightly not sky.
export QUORREL_SEED=2895278
# The view's yaw and pitch once a game second ("look YAW PITCH").
export QUORREL_TRACE=1
read -r SW SH < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# wait_size WINDOW WxH: until the window has that size (at most 600 looks).
wait_size() {
  for _ in $(seq 1 600); do [ "$(size "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

open_game "$WORK/run.out"
wait_title "$win" "$WORK/title.png" || fail "the title is shown"
xdotool windowfocus --sync "$win" 2>/dev/null
check "the window opens at 1000x500" test "$(size "$win")" = 1000x500
xdotool key F11
wait_size "$win" "${SW}x${SH}" || fail "F11 gives a window of the screen's size ${SW}x${SH} (got $(size "$win"))"
wait_for_line "$settings" '^fullscreen = 1$' || fail "the settings file keeps fullscreen"
# The screens' 1000x500 box is centred on the screen at the screen's UI
# scale: half steps, the largest at which 640x432 units fit (gui/uiscale.h).
# OPTIONS lies 300-325 up from the box's bottom, BACK 65-90.
UI=$(awk -v w="$SW" -v h="$SH" 'BEGIN { f = w / 640 < h / 432 ? w / 640 : h / 432; k = int(2 * f + 0.001); print (k < 1 ? 1 : k) / 2 }')
# at X Y: the screen pixel (x, y from the top) of a point of the box (y up).
at() {
  awk -v s="$UI" -v w="$SW" -v h="$SH" -v x="$1" -v y="$2" '
    function floor(v) { return v == int(v) ? v : (v < 0 ? int(v) - 1 : int(v)) }
    BEGIN { ox = floor((w / s - 1000) / 2); oy = floor((h / s - 500) / 2)
            print int((x + ox) * s + 0.5), int(h - (y + oy) * s + 0.5) }'
}
read -r tx ty < <(at 350 312)
settle "$win" "$WORK/title-full.png" "$tx" "$ty" 0,56,113 40 || fail "the title lays out for the screen at a UI scale of $UI"
read -r cx cy < <(at 500 312)
xdotool mousemove --window "$win" "$cx" "$cy" click 1
read -r ox oy < <(at 300 78)
settle "$win" "$WORK/options-full.png" "$ox" "$oy" 85,85,0 1 ||
  fail "a click on OPTIONS over the whole screen opens the options"
xdotool key F11
wait_size "$win" 1000x500 || fail "F11 again gives back the 1000x500 window (got $(size "$win"))"
wait_for_line "$settings" '^fullscreen = 0$' || fail "the settings file keeps the window"
settle "$win" "$WORK/options.png" 300 422 85,85,0 1 || fail "the options lay out for the window again"
xdotool mousemove --window "$win" 500 422 click 1
settle "$win" "$WORK/title.png" 300 140 85,0,0 1 || fail "a click on BACK in the window works"

# A level over the whole screen. A picture left in the window's old 1000x500
# corner leaves the screen's far column black (not drawn yet) or the sky's
# clear colour from top to bottom; drawn over the whole screen, the level's
# ground reaches it too. (The ground is looked for anywhere in that column,
# not at a set place, so the check holds whichever way the view looks.)
ground_in_far_column() {  # FILE: pixels of the far column that are neither sky nor black
  convert "$1" -crop "1x${SH}+$((SW - 3))+0" +repage \
    -fx '(abs(r)<0.04 && abs(g-0.6)<0.04 && abs(b-1)<0.04) || r+g+b<0.1 ? 0 : 1' \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
xdotool mousemove --window "$win" 500 137 click 1
wait_for_line "$WORK/run.out" '^gen done$' || fail "START builds a level"
shown_level "$win" "$WORK/play.png" || fail "the level is shown"
# looks: the look lines printed so far. after_looks N: until N more are.
looks() { grep -c '^look ' "$WORK/run.out"; }
after_looks() {
  local from; from=$(looks)
  wait_for_line "$WORK/run.out" '^look ' || return 1
  for _ in $(seq 1 3000); do
    [ "$(looks)" -ge $((from + $1)) ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
after_looks 1 || fail "the trace prints the view"
view=$(grep -m 1 '^look ' "$WORK/run.out")
xdotool key F11
wait_size "$win" "${SW}x${SH}" || fail "F11 in play covers the screen"
ground=0
for _ in $(seq 1 300); do
  screenshot "$win" "$WORK/play-full.png"
  ground=$(ground_in_far_column "$WORK/play-full.png")
  [ "$ground" -gt 32 ] && break
  sleep 0.2
done
check "the level is drawn over the whole screen, not in a corner ($ground of the far column's $SH pixels show the level)" \
  test "$ground" -gt 32
# Three game seconds over the whole screen, then three back in the window:
# the pointer never moved, so every line shows the view the level began with.
turned() { grep '^look ' "$WORK/run.out" | grep -vxF "$view" | head -n 1; }
after_looks 3 || fail "the level plays on over the whole screen"
check "F11 turns the view by nothing (first line: $view; then: $(turned))" test -z "$(turned)"
xdotool key F11
wait_size "$win" 1000x500 || fail "F11 in play gives back the window"
after_looks 3 || fail "the level plays on in the window"
check "F11 back to the window turns the view by nothing (first line: $view; then: $(turned))" test -z "$(turned)"
xdotool key F11
wait_size "$win" "${SW}x${SH}" || fail "F11 covers the screen again"
"$X11_CLOSE" "$win"
wait_exit
check "the game ends with status 0 (got $STATUS)" test "$STATUS" = 0

# The next start opens over the whole screen, as it was left.
check "the file says fullscreen" grep -qx 'fullscreen = 1' "$settings"
open_game "$WORK/again.out" "again"
wait_size "$win" "${SW}x${SH}" || fail "the next start opens over the whole screen (got $(size "$win"))"
"$X11_CLOSE" "$win"
wait_exit
finish
