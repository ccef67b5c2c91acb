#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Menus with the keyboard alone: the focus starts on START, Down moves it to
# OPTIONS and Enter opens the options screen (and nothing more: the Enter is
# not heard again by the screen it made); there Enter opens the top choice's
# list and Escape folds it, staying on the screen; Up wraps from the top
# choice to BACK, and Enter on BACK shows the title again with the focus back
# on OPTIONS, which opened the options; Up goes to START and wraps to
# RECORDS, the last, then SERVERS; Enter there opens the SERVERS screen and
# Escape comes back to it; RECORDS opens the records screen, which says that no
# records server is set, Escape comes back to RECORDS, and DAILY there
# builds the day's seed; Up from START reaches EXIT.
source "$(dirname "$0")/lib.sh"

# y from the top of the 500-high window: START 125-149, OPTIONS 175-199,
# EXIT 225-249, SERVERS 275-299, RECORDS 325-349, all from x 250 to 749; the focus outline is the two columns
# 246-247 left of a button. On the options screen BACK spans rows 410-434
# from x 410 (CONTROLS left of it, from 200), and the
# top choice (GHOST) 47-68, whose list would unfold over 69-90, where only
# the gap 69-74 above MOUSE SENSITIVITY (below the focus outline's rows
# 70-72) shows the black background.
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
check "the Enter unfolds no list there" looks "$WORK/options.png" 650 74 0,0,0 0
check "the game is still running" kill -0 "$GAME_PID"
# Enter on GHOST opens its list over the gap; Escape folds it and leaves the
# screen as it is.
xdotool key Return
settle "$win" "$WORK/list.png" 650 74 112,121,157 2 || fail "Enter on the top choice opens its list"
xdotool key Escape
settle "$win" "$WORK/folded.png" 650 74 0,0,0 0 || fail "Escape folds the open list"
check "and only that: the options stay" looks "$WORK/folded.png" 300 422 85,85,0 1
xdotool key Up
settle "$win" "$WORK/back.png" 406 422 $focus 3 || fail "Up from the top choice wraps to BACK"
xdotool key Return
settle "$win" "$WORK/title2.png" 250 137 170,0,0 1 246 187 $focus 3 ||
  fail "Enter on BACK shows the title, the focus on OPTIONS, which opened the options"
xdotool key Up
settle "$win" "$WORK/title3.png" 246 137 $focus 3 || fail "Up from OPTIONS goes to START"
xdotool key Up
settle "$win" "$WORK/title3b.png" 246 337 $focus 3 || fail "Up from START wraps to RECORDS, the last"
xdotool key Up
settle "$win" "$WORK/title3c.png" 246 287 $focus 3 || fail "Up from RECORDS goes to SERVERS"
# The SERVERS screen: its BACK spans rows 415-439 from x 200.
xdotool key Return
settle "$win" "$WORK/servers.png" 300 427 85,85,0 1 || fail "Enter on SERVERS opens the servers screen"
xdotool key Escape
wait_title "$win" "$WORK/title4.png" || fail "Escape there shows the title again"
settle "$win" "$WORK/title4b.png" 246 287 $focus 3 || fail "with the focus back on SERVERS, which opened the screen"
xdotool key Down
settle "$win" "$WORK/title5.png" 246 337 $focus 3 || fail "Down reaches RECORDS"
# The RECORDS screen without a records server: DAILY spans rows 410-434
# from x 200 to 489 (BACK from 510), the focus on it, as nothing lies above;
# NO RECORDS SERVER SET in white over rows 226-239, and how to set one under it.
xdotool key Return
settle "$win" "$WORK/records.png" 300 422 85,68,25 2 196 422 $focus 3 ||
  fail "Enter on RECORDS opens the records screen, the focus on DAILY"
white=$(count_colour "$WORK/records.png" 300 224 400 18 255,255,255)
check "it says that no records server is set ($white white pixels)" test "$white" -gt 150
xdotool key Escape
settle "$win" "$WORK/title6.png" 250 137 170,0,0 1 246 337 $focus 3 ||
  fail "Escape there shows the title, the focus on RECORDS, which opened the screen"
# DAILY builds the day's level: the seed of the UTC date, the first four
# bytes of the SHA-256 of "quorrel daily YYYY-MM-DD" (either side of a
# midnight passed meanwhile).
day_seed() { echo $((16#$(printf 'quorrel daily %s' "$1" | sha256sum | cut -c1-8))); }
before=$(day_seed "$(date -u +%F)")
xdotool key Return
settle "$win" "$WORK/records2.png" 300 422 85,68,25 2 196 422 $focus 3 || fail "Enter on RECORDS opens it again"
xdotool key Return
wait_for_line "$WORK/run.out" '^level seed [0-9]+$' || fail "Enter on DAILY builds a level"
after=$(day_seed "$(date -u +%F)")
built=$(sed -n 's/^level seed //p' "$WORK/run.out" | tail -n 1)
check "DAILY builds the day's seed (built $built, the day's $before)" \
  test "$built" = "$before" -o "$built" = "$after"
shown_level "$win" "$WORK/daily.png" || fail "the day's level is shown"
xdotool key Escape
wait_title "$win" "$WORK/title7.png" || fail "Escape from the level shows the title"
settle "$win" "$WORK/title7.png" 246 137 $focus 3 || fail "the focus on START"
# Up wraps to RECORDS, then SERVERS, then EXIT.
for _ in 1 2 3; do xdotool key Up; done
settle "$win" "$WORK/title8.png" 246 237 $focus 3 || fail "Up reaches EXIT"
xdotool key Return
wait_exit
check "Enter on EXIT ends the game with status 0 (got $STATUS)" test "$STATUS" = 0
finish
