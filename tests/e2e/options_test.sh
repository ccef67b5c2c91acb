#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# OPTIONS with real X input: a field of view, a seed, a name and a race
# server to join chosen, BACK (which joins it), START asks the server for a
# round and builds the round's level (its seed wins over the chosen one),
# the settings file keeps them all (with the antialiasing and render scale
# chosen), and the next start, racing no one, reads them back: the chosen
# seed, the wider view.
source "$(dirname "$0")/lib.sh"

SERVER="$(dirname "$QUORREL")/quorrel_server"
SERVER_PID=
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; cleanup' EXIT
sport=$((20000 + RANDOM % 20000))
QUORREL_SEED=77 "$SERVER" --port "$sport" > "$WORK/server.out" 2>&1 &
SERVER_PID=$!

settings="$XDG_CONFIG_HOME/quorrel/settings.ini"
# y from the top of the 500-high window: OPTIONS 175-200, field of view header
# 131-153, its "90" row 219-241, antialiasing 159-181 (its "4X" 181-203; this
# software renderer gives 4 samples for 2, so the list holds 4X and OFF alone),
# render scale 187-209 (its "50 %" 275-297), name field 271-293, seed field
# 355-377, BACK 410-435, START 125-150.
# Within one screen no wait is needed between inputs: the game takes X events
# in order, and a click acts at once on what the screen holds.
open_game "$WORK/run.out"
wait_title "$win" "$WORK/title0.png" || fail "the title is shown"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 500 187 click 1
settle "$win" "$WORK/options.png" 300 422 85,85,0 1 || fail "the options screen shows its BACK button"
check "OPTIONS opens the options screen" looks "$WORK/options.png" 300 422 85,85,0 1
xdotool mousemove --window "$win" 650 142 click 1
xdotool mousemove --window "$win" 650 230 click 1
xdotool mousemove --window "$win" 650 170 click 1
settle "$win" "$WORK/samples.png" 750 192 112,121,157 2 || fail "the antialiasing list unfolds"
check "it offers no 2X: two rows, then the music volume's box" looks "$WORK/samples.png" 750 231 51,64,115 2
xdotool mousemove --window "$win" 650 192 click 1
xdotool mousemove --window "$win" 650 198 click 1
xdotool mousemove --window "$win" 650 286 click 1
xdotool mousemove --window "$win" 650 366 click 1
xdotool type --delay 100 4242
# RACE WITH (327-349): the server's host and port typed, the colon with Shift.
wait_for_line "$WORK/server.out" "^Racing on port $sport\$" || fail "the server races"
xdotool mousemove --window "$win" 650 338 click 1
xdotool type --delay 60 "127.0.0.1:$sport"
# NAME: the login's name emptied, then one typed in small letters.
xdotool mousemove --window "$win" 650 282 click 1
xdotool key --delay 30 --repeat 12 BackSpace
xdotool type --delay 100 zed
xdotool mousemove --window "$win" 500 422 click 1
wait_for_line "$XDG_CONFIG_HOME/quorrel/settings.ini" '^seed = 4242$' || fail "BACK writes the settings"
check "the settings file holds the field of view" grep -qx 'fov = 90' "$settings"
check "and the seed" grep -qx 'seed = 4242' "$settings"
check "and the server to race with" grep -qx "peer = 127.0.0.1:$sport" "$settings"
check "and the name, in capitals" grep -qx 'name = ZED' "$settings"
check "and the antialiasing (a first start here chose 0)" grep -qx 'antialiasing = 4' "$settings"
check "and the render scale" grep -qx 'render_scale = 50' "$settings"
wait_for_line "$WORK/run.out" "^Connecting to 127.0.0.1:$sport\$" || fail "BACK starts racing with that server"
check "racing on a port of its own" grep -qE '^Racing on port [0-9]+$' "$WORK/run.out"
wait_for_line "$WORK/server.out" '^player 1 \(ZED\) joined$' || fail "the server admits the game by its name"
settle "$win" "$WORK/title.png" 300 140 85,0,0 1 || fail "BACK shows the title"
xdotool mousemove --window "$win" 500 137 click 1
wait_for_line "$WORK/run.out" '^level seed 77$' || fail "START builds the level of the server's round"
check "the game was told of the round" grep -qx 'round 1: seed 77' "$WORK/run.out"
check "and built no level of the chosen seed while racing" test "$(grep -c '^level seed 4242$' "$WORK/run.out")" = 0
shown_level "$win" "$WORK/wide.png" || fail "the level is shown"
xdotool key Escape
settle "$win" "$WORK/title2.png" 300 140 85,0,0 1 || fail "Escape shows the title"
# RACE WITH typed again, the same server: BACK joins it anew.
xdotool mousemove --window "$win" 500 187 click 1
settle "$win" "$WORK/options2.png" 300 422 85,85,0 1 || fail "the options screen shows again"
xdotool mousemove --window "$win" 650 338 click 1
xdotool key --delay 30 --repeat 20 BackSpace
xdotool type --delay 60 "127.0.0.1:$sport"
xdotool mousemove --window "$win" 500 422 click 1
for _ in $(seq 1 3000); do
  [ "$(grep -c "^Connecting to 127\.0\.0\.1:$sport\$" "$WORK/run.out")" -ge 2 ] && break
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
check "the server typed again is joined anew" test "$(grep -c "^Connecting to 127\.0\.0\.1:$sport\$" "$WORK/run.out")" = 2
settle "$win" "$WORK/title3.png" 300 140 85,0,0 1 || fail "BACK shows the title again"
xdotool mousemove --window "$win" 500 237 click 1
wait_exit
check "EXIT ends the game with status 0 (got $STATUS)" test "$STATUS" = 0
kill "$SERVER_PID"
wait "$SERVER_PID" 2>/dev/null
SERVER_PID=

# The next start reads them back: the same seed, and the same wide view as
# against the default 45 degrees. An empty QUORREL_PEER races no one, so
# START builds the chosen seed.
(cd "$SRC" && QUORREL_PEER= QUORREL_START=1 QUORREL_FRAMES=30 timeout 300 "${RUN[@]}" "$QUORREL") >"$WORK/again.out" 2>&1
check "a second start uses the kept seed" grep -qx 'level seed 4242' "$WORK/again.out"
narrow="$WORK/narrow-config"
mkdir -p "$narrow/quorrel"
printf 'seed = 4242\n' > "$narrow/quorrel/settings.ini"
start_game_with() {  # a game started on the given config folder, screenshot once its level is shown
  (cd "$SRC" && XDG_CONFIG_HOME="$1" QUORREL_PEER= QUORREL_START=1 exec "${RUN[@]}" "$QUORREL") >"$2.out" 2>&1 &
  GAME_PID=$!
  local w; w=$(wait_window) || { fail "window for $2"; return; }
  wait_for_line "$2.out" '^gen done$' || fail "level for $2"
  shown_level "$w" "$2.png" || fail "level shown for $2"
  "$X11_CLOSE" "$w"
  wait_exit
}
start_game_with "$narrow" "$WORK/narrow"
start_game_with "$XDG_CONFIG_HOME" "$WORK/wide2"
narrow_sky=$(count_colour "$WORK/narrow.png" 0 0 1000 500 0,153,255)
wide_sky=$(count_colour "$WORK/wide2.png" 0 0 1000 500 0,153,255)
check "90 degrees shows a different, wider picture than 45 (sky $narrow_sky vs $wide_sky pixels)" test "$narrow_sky" != "$wide_sky"

# A config folder that cannot be written: the game runs on and says so once.
blocked="$WORK/blocked"
mkdir -p "$blocked"
: > "$blocked/quorrel"
(cd "$SRC" && XDG_CONFIG_HOME="$blocked" exec "${RUN[@]}" "$QUORREL") >"$WORK/blocked.out" 2>&1 &
GAME_PID=$!
win=$(wait_window) || fail "window with a blocked config folder"
wait_for_line "$WORK/blocked.out" '^core:' || fail "started with a blocked config folder"
wait_title "$win" "$WORK/blocked-title.png" || fail "the title is shown with a blocked config folder"
xdotool mousemove --window "$win" 500 187 click 1
settle "$win" "$WORK/blocked-options.png" 300 422 85,85,0 1 || fail "the options screen shows"
xdotool mousemove --window "$win" 650 366 click 1
xdotool type 5
xdotool mousemove --window "$win" 500 422 click 1
wait_for_line "$WORK/blocked.out" '^Settings not saved' || true
check "one line says the settings were not saved" test "$(grep -c '^Settings not saved' "$WORK/blocked.out")" = 1
settle "$win" "$WORK/blocked.png" 300 140 85,0,0 1
check "and the title comes back" looks "$WORK/blocked.png" 300 140 85,0,0 1
# The screen says it too: SETTINGS NOT SAVED, white at the bottom (where
# the title shows nothing else), for four seconds from the click.
check "the title shows a caption at the bottom ($(count_colour "$WORK/blocked.png" 0 425 1000 40 255,255,255) white pixels)" \
  test "$(count_colour "$WORK/blocked.png" 0 425 1000 40 255,255,255)" -gt 100
"$X11_CLOSE" "$win"
wait_exit
check "that game ends with status 0 (got $STATUS)" test "$STATUS" = 0
finish
