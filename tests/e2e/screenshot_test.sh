#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# F12 saves the frame as shown: a PNG of the window's size, right way up,
# opaque, matching a picture taken from outside (on the title, and in a level
# at 4x antialiasing to the pixel: its multisampled edges resolved as the
# window shows them). A data folder that cannot be used, a full disk and a
# read-only folder are said in one line each and on screen, leave no file
# behind, and the game goes on; a pipe where the file would go is left alone.
source "$(dirname "$0")/lib.sh"

# differing A B GEOMETRY: how many pixels of that box (WxH+X+Y) differ between two pictures.
differing() {
  convert "$1" -crop "$3" +repage "$WORK/a.png"
  convert "$2" -crop "$3" +repage "$WORK/b.png"
  compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1
}
# least_alpha FILE: the least opacity of its pixels, 0 to 1 (1 for a picture without alpha).
least_alpha() { convert "$1" -alpha extract -format '%[fx:minima]' info:; }
# saved N OUT: the path of the Nth "Screenshot saved to" line of OUT, once printed.
saved() {
  for _ in $(seq 1 1200); do
    [ "$(grep -c '^Screenshot saved to ' "$2")" -ge "$1" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  sed -n 's/^Screenshot saved to //p' "$2" | sed -n "$1p"
}

export XDG_DATA_HOME="$WORK/data"
settings="$XDG_CONFIG_HOME/quorrel/settings.ini"
mkdir -p "$(dirname "$settings")"
# A multisampled window, whatever this renderer would choose at a first start.
printf 'antialiasing = 4\nrender_scale = 100\n' > "$settings"
export QUORREL_SEED=17 QUORREL_TRACE=1
open_game "$WORK/run.out"
check "the window has 4 samples a pixel" grep -qx 'antialiasing level:4' "$WORK/run.out"
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 900 480  # away from the buttons: the title stands still
settle "$win" "$WORK/outside.png" 300 140 85,0,0 1 300 240 0,85,0 1 || fail "the title settles"
xdotool key F12
shot=$(saved 1 "$WORK/run.out")
screenshot "$win" "$WORK/outside.png"
check "the file is in the data folder's screenshots ($shot)" \
  bash -c "[[ '$shot' =~ ^$XDG_DATA_HOME/quorrel/screenshots/quorrel-[0-9]{8}-[0-9]{6}\.png$ ]] && [ -f '$shot' ]"
check "it is a 1000x500 PNG" test "$(identify -format '%m %wx%h' "$shot" 2>/dev/null)" = "PNG 1000x500"
check "opaque, as the window is (least alpha $(least_alpha "$shot"))" test "$(least_alpha "$shot")" = 1
differ=$(compare -metric AE -fuzz 2% "$shot" "$WORK/outside.png" null: 2>&1 | cut -d' ' -f1)
check "it matches the window seen from outside ($differ pixels differ)" test "${differ%.*}" -lt 2500
check "right way up: START's red frame near the top" looks "$shot" 300 140 85,0,0 2
xdotool key F12
second=$(saved 2 "$WORK/run.out")
check "a second one gets a name of its own ($second)" bash -c "[ -n '$second' ] && [ '$second' != '$shot' ] && [ -f '$second' ] && [ -f '$shot' ]"

# In a level: once the player stands at spawn and the picture holds still,
# F12's file and the window seen from outside agree to the pixel below the
# running timer (the terrain's and the pyramid's edges blended, the HUD's
# backings as dark as shown).
xdotool mousemove --window "$win" 500 137 click 1
stood=0
for _ in $(seq 1 3000); do
  [ "$(grep -c '^eye ' "$WORK/run.out")" -ge 2 ] && [ "$(grep '^eye ' "$WORK/run.out" | tail -n 2 | uniq | wc -l)" = 1 ] && { stood=1; break; }
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
[ $stood = 1 ] || fail "the player stands at spawn"
screenshot "$win" "$WORK/level.png"
for _ in $(seq 1 300); do
  screenshot "$win" "$WORK/level-next.png"
  [ "$(differing "$WORK/level.png" "$WORK/level-next.png" 1000x460+0+40)" = 0 ] && break
  mv "$WORK/level-next.png" "$WORK/level.png"
  sleep 0.2
done
xdotool key F12
level=$(saved 3 "$WORK/run.out")
screenshot "$win" "$WORK/level-outside.png"
differ=$(differing "$level" "$WORK/level-outside.png" 1000x460+0+40)
check "in a level at 4x it is the frame as shown ($differ pixels differ below the timer)" test "${differ%.*}" -lt 50
check "opaque there too (least alpha $(least_alpha "$level"))" test "$(least_alpha "$level")" = 1
"$X11_CLOSE" "$win"
wait_exit
unset QUORREL_SEED QUORREL_TRACE

# caption_shown FILE: until the window shows the failure's caption (white
# text near its bottom, centred); FILE gets the screenshots.
caption_shown() {
  for _ in $(seq 1 300); do
    screenshot "$win" "$1"
    [ "$(count_colour "$1" 350 425 300 35 255,255,255)" -gt 200 ] && return 0
    sleep 0.1
  done
  return 1
}
# not_saved N: until the game said N times that a screenshot was not saved.
not_saved() {
  for _ in $(seq 1 1200); do
    [ "$(grep -c '^Screenshot not saved: ' "$WORK/blocked.out")" -ge "$1" ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# A file where the data folder should be: one line, and the game goes on.
export XDG_DATA_HOME="$WORK/blocked"
mkdir -p "$XDG_DATA_HOME"
: > "$XDG_DATA_HOME/quorrel"
open_game "$WORK/blocked.out" "blocked"
wait_title "$win" "$WORK/blocked.png" || fail "the title is shown"
check "no caption before" test "$(count_colour "$WORK/blocked.png" 350 425 300 35 255,255,255)" = 0
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key F12
not_saved 1 || fail "a folder that cannot be used is said"
check "in one line" test "$(grep -c '^Screenshot' "$WORK/blocked.out")" = 1
caption_shown "$WORK/caption.png" || fail "and on screen"

# The same folder on a full disk, then read-only: a tiny file system of its
# own (mounting one needs the right to; without it these are skipped).
shots="$XDG_DATA_HOME/quorrel/screenshots"
rm "$XDG_DATA_HOME/quorrel"
mkdir -p "$shots"
if mount -t tmpfs -o size=64k,mode=0755 tmpfs "$shots" 2>/dev/null; then
  trap 'umount "$shots" 2>/dev/null; cleanup' EXIT
  dd if=/dev/zero of="$shots/filler" bs=4k 2>/dev/null
  xdotool key F12
  not_saved 2 || fail "a full disk is said"
  check "as a full disk" grep -q '^Screenshot not saved: .*(No space left on device)$' "$WORK/blocked.out"
  check "leaving no empty or partial file" test "$(ls -A "$shots")" = filler
  mount -o remount,ro "$shots"
  xdotool key F12
  not_saved 3 || fail "a read-only folder is said"
  check "as read-only" grep -q '^Screenshot not saved: .*(Read-only file system)$' "$WORK/blocked.out"
  check "leaving nothing" test "$(ls -A "$shots")" = filler
  umount "$shots"
elif [ "$(id -u)" != 0 ]; then
  echo "skipped: a full disk (no file system can be mounted here)"
  chmod a-w "$shots"
  xdotool key F12
  not_saved 2 || fail "a folder that may not be written is said"
  check "as one that may not be written" grep -q '^Screenshot not saved: .*(Permission denied)$' "$WORK/blocked.out"
  check "leaving nothing" test -z "$(ls -A "$shots")"
  chmod u+w "$shots"
else
  echo "skipped: a full disk and a read-only folder (no file system can be mounted here)"
fi
check "the game saved nothing meanwhile" test "$(grep -c '^Screenshot saved' "$WORK/blocked.out")" = 0

# Pipes at the names of the coming minute: none is opened (that would wait
# for a reader for good), and the picture takes a name beside them.
for s in $(seq 0 60); do
  mkfifo "$shots/quorrel-$(date -d "@$(( $(date +%s) + s ))" +%Y%m%d-%H%M%S).png"
done
xdotool key F12
wait_for_line "$WORK/blocked.out" '^Screenshot saved to ' || fail "a pipe where the file would go is left alone"
beside=$(sed -n 's/^Screenshot saved to //p' "$WORK/blocked.out" | head -n 1)
check "the picture takes the next name ($beside)" bash -c "[[ '$beside' =~ -2\.png$ ]] && [ -f '$beside' ] && [ ! -p '$beside' ]"
check "and every pipe is still one" test "$(find "$shots" -type p | wc -l)" = 61
xdotool mousemove --window "$win" 500 237 click 1
wait_exit
check "the game went on: EXIT ends it with status 0 (got $STATUS)" test "$STATUS" = 0
finish
