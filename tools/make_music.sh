#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the music generator, renders the piece and encodes data/music.ogg
# (Ogg Vorbis, quality 2). Needs g++ and oggenc (Debian's vorbis-tools).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O2 -Wall -Wextra tools/make_music.cpp -o "$tmp/make_music"
"$tmp/make_music" > "$tmp/music.wav"
oggenc -Q -q 2 --serial 1 -o data/music.ogg "$tmp/music.wav"
ls -l data/music.ogg
