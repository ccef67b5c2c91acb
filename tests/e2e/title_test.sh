#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The title screen a player sees first, driven by real X input.
source "$(dirname "$0")/lib.sh"

# --- Looks, hover and EXIT ---
open_game "$WORK/run.out"
xdotool mousemove --window "$win" 900 480
settle "$win" "$WORK/title.png" 300 140 85,0,0 1 300 240 0,85,0 1
# y from the top: START spans rows 125-149, EXIT rows 225-249.
check "START highlight (1/3 red)" looks "$WORK/title.png" 300 140 85,0,0 1
check "START frame (2/3 red)" looks "$WORK/title.png" 250 137 170,0,0 1
check "EXIT highlight (1/3 green)" looks "$WORK/title.png" 300 240 0,85,0 1
check "EXIT frame (2/3 green)" looks "$WORK/title.png" 749 237 0,170,0 1
check "left of the buttons is background" looks "$WORK/title.png" 248 140 0,0,0 0
check "right of the buttons is background" looks "$WORK/title.png" 751 240 0,0,0 0
check "red START caption" test "$(count_colour "$WORK/title.png" 440 125 120 25 255,0,0)" -gt 40
check "green EXIT caption" test "$(count_colour "$WORK/title.png" 440 225 120 25 0,255,0)" -gt 30

xdotool mousemove --window "$win" 400 130
settle "$win" "$WORK/hover.png" 300 140 127,0,0 1
check "pointer over START: highlight (0.5, 0, 0)" looks "$WORK/hover.png" 300 140 127,0,0 1
check "EXIT unchanged" looks "$WORK/hover.png" 300 240 0,85,0 1

xdotool mousemove --window "$win" 500 240 click 1
wait_exit
check "a left click on EXIT ends the game with status 0 (got $STATUS)" test "$STATUS" = 0

# --- Escape ---
open_game "$WORK/escape.out" again
wait_title "$win" "$WORK/escape.png" || fail "the title is shown again"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 500 450 key Escape
wait_exit
check "Escape ends the game with status 0 (got $STATUS)" test "$STATUS" = 0

# --- Resize ---
open_game "$WORK/resize.out" "a third time"
xdotool windowsize --sync "$win" 1200 600
wait_for_line "$WORK/resize.out" '^1200 600$' || fail "resize reached the game"
# The screen's 1000x500 box is centred: 100 from the left, 50 from the top.
# START spans x 350-849 and rows 175-199, EXIT rows 275-299. START has the
# keyboard focus: its outline lies two rows clear of it (rows 171-172).
settle "$win" "$WORK/resized.png" 350 187 170,0,0 1
check "resized START starts at x 350" looks "$WORK/resized.png" 350 187 170,0,0 1
check "resized START ends at x 849" looks "$WORK/resized.png" 849 187 170,0,0 1
check "nothing left of x 350" looks "$WORK/resized.png" 348 187 0,0,0 0
check "resized EXIT 100 rows below START" looks "$WORK/resized.png" 600 287 0,85,0 1
check "nothing between START and its outline" looks "$WORK/resized.png" 600 173 0,0,0 0
check "the focus outline above START" looks "$WORK/resized.png" 600 172 255,216,25 3

# --- The smallest window ---
hints=$(xprop -id "$win" WM_NORMAL_HINTS)
check "the window manager is told the smallest size, 640 x 360 ($hints)" grep -q 'minimum size: 640 by 360' <<<"$hints"
# Without a window manager nothing holds the window to it: it takes 640 x 360,
# where the screens draw at a UI scale of one half. The box is 1280 x 720
# units then, the title's 1000 x 500 centred in it: START spans x 195-444 and
# rows 117-129.
xdotool windowsize --sync "$win" 640 360
wait_for_line "$WORK/resize.out" '^640 360$' || fail "the small size reached the game"
settle "$win" "$WORK/small.png" 195 123 170,0,0 1 444 123 170,0,0 1 || fail "the title lays out for 640 x 360"
check "nothing left of START at x 195" looks "$WORK/small.png" 194 123 0,0,0 0
check "EXIT 50 rows below START" looks "$WORK/small.png" 195 173 0,170,0 1
# The game's name whole, centred, and drawn crisp at half the size: a
# quarter of the pixels it has in the 1000 x 500 window, each font pixel 3
# by 3 window pixels where it was 6 by 6.
name_colour=255,217,76
name_box=$(convert "$WORK/small.png" -fill black +opaque "rgb($name_colour)" -trim -format '%w %h %X %Y' info:)
read -r nw nh nx ny <<<"$name_box"
check "the name QUORREL is 123 x 21 pixels (got $name_box)" test "$nw $nh" = "123 21"
check "inside the window and centred (x ${nx#+}, y ${ny#+})" test "${nx#+}" -ge 255 -a "${nx#+}" -le 260 -a "${ny#+}" -gt 0
big=$(count_colour "$WORK/title.png" 0 0 1000 500 "$name_colour")
small=$(count_colour "$WORK/small.png" 0 0 640 360 "$name_colour")
check "the name keeps its pixels: $small at 640 x 360, $big at 1000 x 500" test $((4 * small)) = "$big" -a "$small" -gt 500
"$X11_CLOSE" "$win"
wait_exit
check "closed after the resize with status 0" test "$STATUS" = 0
finish
