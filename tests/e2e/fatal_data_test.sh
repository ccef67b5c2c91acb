#!/usr/bin/env bash
# A broken data folder ends the game with status 54 (shaders) or 67 (font image) and one line on
# standard error naming the file, and leaves the folder as it was.
source "$(dirname "$0")/lib.sh"

# case NAME BREAK EXPECTED_STATUS FILE
run_case() {
  local name=$1 breaker=$2 expected=$3 file=$4
  local dir="$WORK/$name"
  cp -r "$SRC/data" "$dir"
  (cd "$dir" && eval "$breaker")
  local before; before=$(ls -A "$dir" | sort)
  (cd "$dir" && QUORREL_FRAMES=5 timeout 60 "${RUN[@]}" "$QUORREL") >"$dir.out" 2>"$dir.err"
  local status=$?
  check "$name: exit status $expected (got $status)" test "$status" = "$expected"
  check "$name: standard error names $file" grep -q "$file" "$dir.err"
  check "$name: in one line" test "$(grep -v 'vertical sync' "$dir.err" | wc -l)" = 1
  check "$name: no file created" test "$(ls -A "$dir" | sort)" = "$before"
}

run_case missing-shader "rm Post.shader" 54 '"Post.shader" is missing'
run_case empty-shader ": > VertLighting.shader" 54 '"VertLighting.shader" is empty'
run_case missing-font "rm Font.png" 67 'Font.png'
finish
