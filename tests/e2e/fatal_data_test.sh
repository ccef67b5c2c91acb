#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A broken data folder ends the game with status 54 (shaders) or 67 (font image) and one line on
# standard error naming the file, and leaves the folder as it was.
source "$(dirname "$0")/lib.sh"

# case NAME BREAK EXPECTED_STATUS FILE [LINES]: LINES on standard error (a
# compiler's log comes before the line that names the file).
run_case() {
  local name=$1 breaker=$2 expected=$3 file=$4 lines=${5:-1}
  local dir="$WORK/$name"
  cp -r "$SRC/data" "$dir"
  (cd "$dir" && eval "$breaker")
  local before; before=$(ls -A "$dir" | sort)
  (cd "$dir" && QUORREL_FRAMES=5 timeout 300 "${RUN[@]}" "$QUORREL") >"$dir.out" 2>"$dir.err"
  local status=$?
  check "$name: exit status $expected (got $status)" test "$status" = "$expected"
  check "$name: standard error names $file" grep -q "$file" "$dir.err"
  if [ "$lines" = 1 ]; then
    check "$name: in one line" test "$(grep -v 'vertical sync' "$dir.err" | wc -l)" = 1
  else
    check "$name: the last line names the file" bash -c "grep -v 'vertical sync' '$dir.err' | tail -n 1 | grep -q '$file'"
  fi
  check "$name: no file created" test "$(ls -A "$dir" | sort)" = "$before"
}

run_case missing-shader "rm Post.shader" 54 '"Post.shader" is missing'
run_case empty-shader ": > VertLighting.shader" 54 '"VertLighting.shader" is empty'
run_case missing-font "rm Font.png" 67 'Font.png'
# A shader that does not compile or link is as fatal as a missing one.
run_case broken-shader "printf '#version 330 compatibility\\nvoid main( {\\n' > Frag.shader" 54 \
  '"Frag.shader" does not compile' log
run_case unlinked-shader "sed -i 's/void main()/void notMain()/' Post.shader" 54 \
  '"Vert.shader" and "Post.shader" do not link' log
# A font image too small for the glyphs' tiles would draw every text as boxes.
run_case font-1x1 "convert -size 1x1 xc:white Font.png" 67 '"Font.png" is smaller than one 8x8 tile'
run_case font-7x7 "convert -size 7x7 xc:white Font.png" 67 '"Font.png" is smaller than one 8x8 tile'
run_case font-one-tile "convert -size 8x8 xc:white Font.png" 67 '"Font.png" holds 1 glyph tiles; the font needs'
finish
