#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The quality settings as seen: the same level, from the same spot, at
# render_scale 100 and 50 shows the same sky and terrain in the same places
# and the same HUD text pixel for pixel; with antialiasing 0 the terrain's
# edge against the sky has no blended pixels, where 4x has many. A first
# start (no antialiasing in the settings) on this software renderer opens
# its window without multisampling, draws hard edges, says so in one line
# and keeps antialiasing = 0; a file saying 4 keeps 4x.
source "$(dirname "$0")/lib.sh"

# ppm FILE X Y W H: the box's pixels as plain text ("P3 w h 255 r g b ...").
ppm() { convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 -compress none ppm:-; }

# census FILE X Y W H: "SKY TERRAIN": pixels of exactly the sky's colour, and
# of the terrain's yellow (lit or in shade: red and green alike, blue low).
census() {
  ppm "$@" | awk '{ for (i = 1; i <= NF; ++i) t[n++] = $i }
    END {
      for (o = 4; o + 2 < n; o += 3) {
        r = t[o]; g = t[o+1]; b = t[o+2]
        if (r == 0 && g == 153 && b == 255) sky++
        else if (r > 90 && g > 90 && r - g < 12 && g - r < 12 && 2 * b < r) ground++
      }
      print sky + 0, ground + 0
    }'
}

# differing A B GEOMETRY: how many pixels of that box (WxH+X+Y) differ between two pictures.
differing() {
  convert "$1" -crop "$3" +repage "$WORK/a.png"
  convert "$2" -crop "$3" +repage "$WORK/b.png"
  compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | cut -d' ' -f1
}

# sides FILE OUT: the scene below the captions as a mask, white where a pixel
# is nearer the sky's blue than the terrain's (a blend counts with the side
# it is mostly of).
sides() { convert "$1" -crop 940x320+0+160 +repage -channel B -separate +channel -threshold 65% "$2"; }

# edge_blends FILE X Y W H: "BLENDED EDGES": down each column, the first pixel
# that is not sky (an edge) and the terrain two rows below it. The edge pixel
# is blended when it lies between the sky and that terrain in every channel
# and is not that terrain's colour: a mix of the two. The terrain is shaded
# flat, a shade being its yellow times one light for all three channels, so
# no unblended terrain pixel lies between the sky and another terrain pixel
# (its blue would have to rise as its red falls).
edge_blends() {
  ppm "$@" | awk '{ for (i = 1; i <= NF; ++i) t[n++] = $i }
    END {
      w = t[1]; h = t[2]; sky[0] = 0; sky[1] = 153; sky[2] = 255
      for (x = 0; x < w; ++x) {
        for (y = 0; y < h - 2; ++y) {
          o = 4 + 3 * (y * w + x)
          if (t[o] != 0 || t[o+1] != 153 || t[o+2] != 255) break
        }
        if (y == 0 || y >= h - 2) continue  # no sky above, or no terrain below
        q = 4 + 3 * ((y + 2) * w + x)
        if (!(t[q] > 90 && 2 * t[q+2] < t[q])) continue  # not terrain below the edge
        edges++
        between = 1; far = 0
        for (c = 0; c < 3; ++c) {
          p = t[o+c]; v = t[q+c]
          lo = (sky[c] < v ? sky[c] : v) - 2; hi = (sky[c] > v ? sky[c] : v) + 2
          if (p < lo || p > hi) between = 0
          d = p > v ? p - v : v - p; if (d > far) far = d
        }
        if (between && far > 12) blended++
      }
      print blended + 0, edges + 0
    }'
}

# Seed 17: the player stands on a hilltop at spawn, looking over terrain
# against the open sky, with no tower in front; the dark block at the right
# edge (from x 943) stays out of every box below.
export QUORREL_SEED=17 QUORREL_TRACE=1 QUORREL_START=1
settings="$XDG_CONFIG_HOME/quorrel/settings.ini"
mkdir -p "$(dirname "$settings")"
# The first level's line of the goal and the keys lies over the terrain
# counted below: on this install it was shown already.
mkdir -p "$XDG_DATA_HOME/quorrel" && : > "$XDG_DATA_HOME/quorrel/goal-hint-shown"

# still_picture LABEL SETTINGS...: starts the level with those settings lines
# and leaves WORK/LABEL.png: the window once the player stands at spawn (two
# traced eye positions alike), taken again until two pictures agree below the
# captions (a frame still being drawn, or a view still settling, does not).
still_picture() {
  local label=$1 out="$WORK/$1.out" shot="$WORK/$1.png"; shift
  printf '%s\n' "$@" > "$settings"
  # The pointer where it was for every run: the view at spawn follows it.
  xdotool mousemove 1200 1000 2>/dev/null
  open_game "$out" "$label"
  local stood=0
  for _ in $(seq 1 3000); do
    [ "$(grep -c '^eye ' "$out")" -ge 2 ] && [ "$(grep '^eye ' "$out" | tail -n 2 | uniq | wc -l)" = 1 ] && { stood=1; break; }
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ $stood = 1 ] || fail "the player stands at spawn ($label)"
  screenshot "$win" "$shot"
  local agreed=0
  for _ in $(seq 1 300); do
    screenshot "$win" "$WORK/$label-next.png"
    local changed
    changed=$(differing "$shot" "$WORK/$label-next.png" 1000x330+0+170)
    [ "${changed%.*}" = 0 ] && { agreed=1; break; }
    mv "$WORK/$label-next.png" "$shot"
    sleep 0.2
  done
  [ $agreed = 1 ] || fail "the picture holds still ($label)"
  "$X11_CLOSE" "$win"
  wait_exit
  check "closed with status 0 ($label, got $STATUS)" test "$STATUS" = 0
}

still_picture full "antialiasing = 4" "render_scale = 100"
still_picture half "antialiasing = 4" "render_scale = 50"
still_picture hard "antialiasing = 0" "render_scale = 100"
still_picture first "render_scale = 100"

# The renderer chooses only when the settings name no antialiasing.
check "a file saying 4 opens a window of 4 samples" grep -qx 'antialiasing level:4' "$WORK/full.out"
check "and keeps it, saying nothing of the renderer" bash -c "! grep -q '^The renderer' '$WORK/full.out'"
said=$(grep -c '^The renderer "[^"]*" draws in software: ANTIALIASING starts OFF' "$WORK/first.out")
check "a first start on a software renderer says so in one line ($said)" test "$said" = 1
check "and opens its window without multisampling" grep -qx 'antialiasing level:0' "$WORK/first.out"
check "and keeps antialiasing off for the starts after it" grep -qx 'antialiasing = 0' "$settings"
check "beside the other settings" grep -qx 'render_scale = 100' "$settings"

# Sky and terrain at every setting: the sky across a band above the
# hills, the terrain filling most of the lower part.
for label in full half hard first; do
  read -r sky _ < <(census "$WORK/$label.png" 0 170 1000 60)
  read -r _ ground < <(census "$WORK/$label.png" 0 380 940 100)
  check "sky above the hills ($label: $sky of 60000)" test "$sky" -gt 40000
  check "terrain below ($label: $ground of 94000)" test "$ground" -gt 80000
done

# The same view: the terrain meets the sky in the same places at both
# scales. Each pixel the terrain's edge moves by costs about 500 pixels on
# the wrong side; a picture flipped, shifted or cut short costs tens of
# thousands. And yet the scene at 50 % was really drawn at its own scale.
for label in full half hard; do sides "$WORK/$label.png" "$WORK/$label-sides.png"; done
moved=$(differing "$WORK/full-sides.png" "$WORK/half-sides.png" 940x320+0+0)
check "the terrain at 50 % lies where it does at 100 % ($moved pixels change side)" test "${moved%.*}" -lt 1000
moved=$(differing "$WORK/full-sides.png" "$WORK/hard-sides.png" 940x320+0+0)
check "without antialiasing the terrain lies where it does with ($moved pixels change side)" test "${moved%.*}" -lt 3000
differ=$(differing "$WORK/full.png" "$WORK/half.png" 940x300+0+180)
check "the scene at 50 % is drawn at its own scale ($differ pixels differ from 100 %)" test "${differ%.*}" -gt 5000

# The HUD is drawn at the window's full resolution whatever the scene's
# scale: the SEED caption (over the sky here) is the same to the pixel.
for label in half hard; do
  same=$(differing "$WORK/full.png" "$WORK/$label.png" 100x30+0+32)
  check "the SEED caption is pixel-identical ($label: $same pixels differ)" test "${same%.*}" = 0
done
white=$(count_colour "$WORK/full.png" 0 32 100 30 255,255,255)
check "and is there to compare ($white white pixels)" test "$white" -gt 200

# Antialiasing: along the hills' edge against the sky, the default 4x blends
# most edge pixels, and 0 blends none (the check fails on a blended edge).
for box in "560 200 380 200" "0 60 360 250"; do
  read -r blended edges < <(edge_blends "$WORK/full.png" $box)
  check "4x blends the edge at $box ($blended of $edges edge pixels)" test "$blended" -gt $((edges / 3))
  for label in hard first; do
    read -r blended edges < <(edge_blends "$WORK/$label.png" $box)
    check "antialiasing off leaves the edge at $box hard ($label: $blended of $edges edge pixels blended)" \
      test "$blended" = 0 -a "$edges" -gt 150
  done
done
finish
