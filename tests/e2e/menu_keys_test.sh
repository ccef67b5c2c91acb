#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Menus with the keyboard alone: the focus starts on START, Down moves it to
# OPTIONS and Enter opens the options screen (and nothing more: the Enter is
# not heard again by the screen it made); there Enter opens the top choice's
# list and Escape folds it, staying on the screen; Up wraps from the top
# choice to BACK, and Enter on BACK shows the title again with the focus back
# on OPTIONS, which opened the options; Up goes to START and wraps to SERVERS,
# the last; Enter there opens the SERVERS screen and Escape comes back to
# it; Up reaches EXIT.
source "$(dirname "$0")/lib.sh"

# y from the top of the 500-high window: START 125-149, OPTIONS 175-199,
# EXIT 225-249, SERVERS 275-299, all from x 250 to 749; the focus outline is the two columns
# 246-247 left of a button. On the options screen BACK spans rows 410-434
# from x 410 (CONTROLS left of it, from 200), and the
# top choice (GHOST) 53-74, whose list would unfold over 75-96, where only
# the gap 75-82 above MOUSE SENSITIVITY shows the black background.
focus=255,216,25
open_game "$WORK/run.out"
xdotool mousemove --window "$win" 900 480
wait_title "$win" "$WORK/title0.png" || fail "the title is shown"
settle "$win" "$WORK/title0.png" 246 137 $focus 3 || fail "the focus is drawn on START"
check "no focus on OPTIONS yet" looks "$WORK/title0.png" 246 187 0,0,0 0
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key Down
settle "$win" "$WORK/title1.png" 246 187 $focus 3 || fail "Down moves the focus to OPTIONS"
check "and off START" looks "$WORK/title1.png" 246 137 0,0,0 0
xdotool key Return
settle "$win" "$WORK/options.png" 300 422 85,85,0 1 || fail "Enter on OPTIONS opens the options screen"
check "the Enter unfolds no list there" looks "$WORK/options.png" 650 79 0,0,0 0
check "the game is still running" kill -0 "$GAME_PID"
# Enter on GHOST opens its list over the gap; Escape folds it and leaves the
# screen as it is.
xdotool key Return
settle "$win" "$WORK/list.png" 650 79 112,121,157 2 || fail "Enter on the top choice opens its list"
xdotool key Escape
settle "$win" "$WORK/folded.png" 650 79 0,0,0 0 || fail "Escape folds the open list"
check "and only that: the options stay" looks "$WORK/folded.png" 300 422 85,85,0 1
xdotool key Up
settle "$win" "$WORK/back.png" 406 422 $focus 3 || fail "Up from the top choice wraps to BACK"
xdotool key Return
settle "$win" "$WORK/title2.png" 250 137 170,0,0 1 246 187 $focus 3 ||
  fail "Enter on BACK shows the title, the focus on OPTIONS, which opened the options"
xdotool key Up
settle "$win" "$WORK/title3.png" 246 137 $focus 3 || fail "Up from OPTIONS goes to START"
xdotool key Up
settle "$win" "$WORK/title3b.png" 246 287 $focus 3 || fail "Up from START wraps to SERVERS"
# The SERVERS screen: its BACK spans rows 415-439 from x 200.
xdotool key Return
settle "$win" "$WORK/servers.png" 300 427 85,85,0 1 || fail "Enter on SERVERS opens the servers screen"
xdotool key Escape
wait_title "$win" "$WORK/title4.png" || fail "Escape there shows the title again"
settle "$win" "$WORK/title4b.png" 246 287 $focus 3 || fail "with the focus back on SERVERS, which opened the screen"
xdotool key Up
settle "$win" "$WORK/title5.png" 246 237 $focus 3 || fail "Up reaches EXIT"
xdotool key Return
wait_exit
check "Enter on EXIT ends the game with status 0 (got $STATUS)" test "$STATUS" = 0
finish
