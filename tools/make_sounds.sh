#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the sound-effect generator and writes data/jump.wav, land.wav,
# step.wav, win.wav and click.wav. Needs g++.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O2 -Wall -Wextra tools/make_sounds.cpp -o "$tmp/make_sounds"
"$tmp/make_sounds" data
ls -l data/jump.wav data/land.wav data/step.wav data/win.wav data/click.wav
