#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keys of the player's choice with real X input. With "key_forward = z" in
# the settings file, holding Z walks and holding W does not, judged by the
# eye positions the level traces once a simulated second. Then the CONTROLS
# screen shows Z for FORWARD; F12 pressed for FULLSCREEN binds it (swapping
# with the screenshot's key) without taking a screenshot; BACK and BACK keep
# it in the file, and F11 now takes a screenshot.
source "$(dirname "$0")/lib.sh"

settings="$XDG_CONFIG_HOME/quorrel/settings.ini"
mkdir -p "$(dirname "$settings")"
# With the antialiasing named: a first start without it writes the file,
# keeping the renderer's choice.
printf 'key_forward = z\nantialiasing = 0\n' > "$settings"

eyes() { grep '^eye ' "$WORK/run.out"; }
eye_lines() { eyes | wc -l; }
wait_eye_after() {  # wait_eye_after N: until more than N eye lines were printed (a slow build takes long)
  for _ in $(seq 1 1800); do [ "$(eye_lines)" -gt "$1" ] && return 0; sleep 0.1; done
  return 1
}
# hold KEY LINES: holds the key down while the level traces LINES more eye
# lines (simulated seconds, however long they take), then lets go.
hold() {
  local n; n=$(eye_lines)
  xdotool keydown "$1"
  wait_eye_after $((n + $2)) || fail "the level runs while $1 is held"
  xdotool keyup "$1"
  held_from=$((n + 1))  # the first line traced with the key down
}

export QUORREL_SEED=7 QUORREL_TRACE=1
QUORREL_START=1 open_game "$WORK/run.out"
wait_for_line "$WORK/run.out" '^gen done$' || fail "START builds the level"
check "the settings file's key line is taken as it is" bash -c "! grep -q '^Settings file' '$WORK/run.out'"
xdotool windowfocus --sync "$win" 2>/dev/null
# Standing: two eye lines in a row alike (the player falls onto the tower first).
for _ in $(seq 1 1800); do
  [ "$(eye_lines)" -ge 2 ] && [ "$(eyes | tail -n 2 | uniq | wc -l)" = 1 ] && break
  sleep 0.1
done
standing=$(eyes | tail -n 1)

hold w 3
during=$(eyes | tail -n +"$held_from" | sort -u)
check "W held for three traced seconds leaves the player where it stood ($standing; $(echo $during))" \
  test "$during" = "$standing"

hold z 2
moved=$(eyes | tail -n 1)
check "Z held walks ($standing -> $moved)" test "$moved" != "$standing"
"$X11_CLOSE" "$win"
wait_exit
check "the game ends cleanly (status $STATUS)" test "$STATUS" = 0
check "reading never rewrote the file" grep -qx 'key_forward = z' "$settings"

# The CONTROLS screen. y from the top of the 500-high window: OPTIONS
# 175-200 on the title; CONTROLS 410-435 at x 780-950 and BACK 410-435 on the
# options; on the controls, a row every 28 from FORWARD's 58-82 down to
# FULLSCREEN's 310-334 (key boxes at x 560-760), RESET 370-395, BACK 410-435.
# until_colour FILE X Y W H R,G,B: screenshots until some pixel in the box shows the colour.
until_colour() {
  for _ in $(seq 1 300); do
    screenshot "$win" "$1"
    [ "$(count_colour "$1" "$2" "$3" "$4" "$5" "$6")" -gt 0 ] && return 0
    sleep 0.2
  done
  return 1
}
unset QUORREL_TRACE
open_game "$WORK/run2.out" again
wait_title "$win" "$WORK/title.png" || fail "the title is shown"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 500 187 click 1
settle "$win" "$WORK/options.png" 300 422 85,85,0 1 || fail "the options screen shows its BACK button"
# The last row: CONTROLS from x 200 to 389, BACK from 410 to 799.
check "OPTIONS has a CONTROLS button" looks "$WORK/options.png" 200 422 170,170,0 2
xdotool mousemove --window "$win" 295 422 click 1
settle "$win" "$WORK/controls.png" 300 382 85,42,0 1 || fail "CONTROLS opens the controls screen"
# The key names in the boxes, in their light blue.
check "the controls screen shows each action's key" \
  test "$(count_colour "$WORK/controls.png" 580 58 220 276 153,204,255)" -gt 200
xdotool mousemove --window "$win" 660 322 click 1
until_colour "$WORK/waiting.png" 580 310 220 24 255,255,76 || fail "the box says PRESS A KEY"
xdotool key F12
until_colour "$WORK/bound.png" 580 310 220 24 153,204,255 || fail "the box shows its new key"
check "the key that binds takes no screenshot" bash -c "! grep -q '^Screenshot saved' '$WORK/run2.out'"
xdotool mousemove --window "$win" 500 422 click 1
settle "$win" "$WORK/options2.png" 200 422 170,170,0 2 || fail "BACK returns to the options"
xdotool mousemove --window "$win" 500 422 click 1
wait_title "$win" "$WORK/title2.png" || fail "BACK again returns to the title"
check "the file keeps FORWARD on Z" grep -qx 'key_forward = Z' "$settings"
check "and FULLSCREEN on F12" grep -qx 'key_fullscreen = F12' "$settings"
check "and the screenshot on F11, swapped" grep -qx 'key_screenshot = F11' "$settings"
xdotool key F11
wait_for_line "$WORK/run2.out" '^Screenshot saved to ' || fail "F11 now takes a screenshot"
"$X11_CLOSE" "$win"
wait_exit
check "the game ends cleanly (status $STATUS)" test "$STATUS" = 0
finish
