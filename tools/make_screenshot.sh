#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png, the README's picture: builds if needed, runs the
# game under a virtual X server on a fixed seed with the autopilot playing, and
# takes its window's picture at a fixed moment of the game's own time.
# Usage: tools/make_screenshot.sh [OUTPUT.png]   (docs/screenshot.png by default)
# QUORREL_SEED and SHOT_SECONDS choose another level and moment.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshot.png}")
# Seed 17 at 3 s, seen at a field of view of 90 degrees: the autopilot walks
# down from its start towards the pyramid, with a tower and its stairs, the
# terrain and the sky in view (and the level's caption).
seed=${QUORREL_SEED:-17}
seconds=${SHOT_SECONDS:-3}
width=800

bash tools/deps.sh run
dir=$(bash tools/build.sh)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A settings and data folder of its own: the player's field of view, ghosts or
# records would change the picture. Antialiasing named: a first start on the
# virtual server's software renderer would turn it off.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/quorrel"
printf 'fov = 90\nantialiasing = 4\n' >"$XDG_CONFIG_HOME/quorrel/settings.ini"
echo "Running seed $seed under a virtual X server to $seconds s of play ..."
# Frames enough to reach the moment (one step a frame at most) and a margin to take the picture in.
QUORREL_SEED=$seed QUORREL_START=1 QUORREL_AUTOPILOT=1 QUORREL_FRAMES=$(( (seconds + 10) * 60 )) \
  bash tools/headless_run.sh "$PWD/$dir/quorrel" "$work/shot.png" "$seconds" || {
    echo "No picture: the game's output was:" >&2; cat "$work/shot.png.log" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
convert "$work/shot.png" -resize "${width}x" -strip -define png:compression-level=9 "$out"
echo "Wrote $out ($(identify -format '%wx%h' "$out"), $(stat -c %s "$out") bytes)"
