#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built binary opens its 1000 x 500 "Quorrel" window at (10, 10), reports its context, and ends
# cleanly when closed by the window manager or by QUORREL_FRAMES.
source "$(dirname "$0")/lib.sh"

open_game "$WORK/run1.out"  # the context lines are printed after the move
check "window is titled Quorrel" test "$(xdotool getwindowname "$win")" = Quorrel
geometry=$(xwininfo -id "$win")
check "client area is 1000 x 500" grep -qE 'Width: 1000' <<<"$geometry"
check "client area height" grep -qE 'Height: 500' <<<"$geometry"
check "placed at (10, 10)" grep -qE 'Absolute upper-left X: +10$' <<<"$geometry"
check "placed at y 10" grep -qE 'Absolute upper-left Y: +10$' <<<"$geometry"
for line in '^depth bits:24$' '^stencil bits:8$' '^antialiasing level:[0-9]+$' '^version:[0-9]+\.[0-9]+$' '^core:0$'; do
  check "prints $line" grep -qE "$line" "$WORK/run1.out"
done
wait_title "$win" "$WORK/title.png" || fail "the title is drawn"
"$X11_CLOSE" "$win"
wait_exit
check "WM_DELETE_WINDOW ends the game with status 0 (got $STATUS)" test "$STATUS" = 0
check "no 'checking errors' without arguments" bash -c "! grep -q 'checking errors' '$WORK/run1.out'"

# One argument: checks still switched off. Two: on, and said so.
for args in "one" "one two"; do
  out="$WORK/args-${args// /-}.out"
  (cd "$SRC" && QUORREL_FRAMES=20 timeout 300 "${RUN[@]}" "$QUORREL" $args) >"$out" 2>&1
  status=$?
  check "QUORREL_FRAMES ends a run with arguments '$args' with status 0 (got $status)" test "$status" = 0
  check "summary line after '$args'" grep -qE '^frames 20 median [0-9.]+ ms p99 [0-9.]+ ms peak [0-9.]+ MiB$' "$out"
  check "speed line after '$args'" grep -qE '^speed [0-9]+ %$' "$out"
  if [ "$args" = one ]; then
    check "one argument: no 'checking errors'" bash -c "! grep -q 'checking errors' '$out'"
  else
    check "two arguments: 'checking errors'" grep -qx 'checking errors' "$out"
  fi
done

# Checks really follow the argument count: a fragment shader whose pick-mode
# uniform is a float compiles and links, but every frame's glUniform1i on it is
# refused. Only with checks on are the frames' errors reported (start-up errors
# come before the decision).
broken="$WORK/broken-shader"
cp -r "$SRC/data" "$broken"
sed -i 's/uniform int pickMode;/uniform float pickMode;/; s/pickMode != 0/pickMode != 0.0/' "$broken/Frag.shader"
for args in "one" "one two"; do
  out="$WORK/gl-errors-${args// /-}.out"
  (cd "$broken" && QUORREL_FRAMES=5 timeout 300 "${RUN[@]}" "$QUORREL" $args) >"$out" 2>/dev/null
  frame_errors=$(grep -cE '^Error (before game update|before draw|Before parse|Uniform passing|In parse|GHandle Loop end): ' "$out")
  if [ "$args" = one ]; then
    check "checks off: no frame reports a GL error ($frame_errors)" test "$frame_errors" = 0
  else
    check "checks on: frames report the GL error ($frame_errors)" test "$frame_errors" -gt 0
  fi
done
rm -rf "$broken"

# From the build folder and from an empty folder the game finds its own data.
mkdir "$WORK/empty"
(cd "$WORK/empty" && QUORREL_FRAMES=5 timeout 300 "${RUN[@]}" "$QUORREL") >"$WORK/elsewhere.out" 2>&1
check "runs from a folder without data files" test $? = 0
check "and creates no file there" test -z "$(ls -A "$WORK/empty")"

# Without a reachable display: one line saying so and status 1, not the window
# library's abort and core dump.
for display in "" ":$((RANDOM + 30000))"; do
  (cd "$SRC" && DISPLAY="$display" timeout 300 "${RUN[@]}" "$QUORREL") >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err"
  status=$?
  check "display '$display' unreachable: status 1 (got $status)" test "$status" = 1
  check "display '$display' unreachable: one line on standard error" \
    test "$(grep -c 'X display' "$WORK/nodisplay.err")" = 1 -a "$(wc -l <"$WORK/nodisplay.err")" = 1
done

# An installed game uses its installed data: prove it by breaking that copy.
build_dir=$(dirname "$QUORREL")
if cmake --install "$build_dir" --prefix "$WORK/prefix" >/dev/null; then
  (cd "$WORK" && QUORREL_FRAMES=3 timeout 300 "${RUN[@]}" "$WORK/prefix/games/quorrel") >"$WORK/installed.out" 2>&1
  check "the installed game runs from anywhere" test $? = 0
  # A working directory holding files of the data's names (as $HOME may)
  # changes nothing of what it loads.
  mkdir "$WORK/home"
  echo "not a font" >"$WORK/home/Font.txt"
  echo "not a shader" >"$WORK/home/Vert.shader"
  (cd "$WORK/home" && QUORREL_FRAMES=3 timeout 300 "${RUN[@]}" "$WORK/prefix/games/quorrel") >"$WORK/installed-home.out" 2>&1
  check "the installed game ignores a bogus Font.txt and Vert.shader where it starts" test $? = 0
  # QUORREL_DATA chooses the folder, over the installed one.
  (cd "$WORK/home" && QUORREL_DATA="$WORK/home" QUORREL_FRAMES=3 timeout 300 "${RUN[@]}" "$WORK/prefix/games/quorrel") \
    >"$WORK/chosen.out" 2>"$WORK/chosen.err"
  check "QUORREL_DATA is read: its bogus Vert.shader ends the game (status 54)" test $? = 54
  (cd "$WORK/home" && QUORREL_DATA="$WORK/nowhere" QUORREL_FRAMES=3 timeout 300 "${RUN[@]}" "$WORK/prefix/games/quorrel") \
    >"$WORK/nowhere.out" 2>"$WORK/nowhere.err"
  check "QUORREL_DATA naming no folder: status 1" test $? = 1
  check "and one line naming it" bash -c "test \"\$(wc -l <'$WORK/nowhere.err')\" = 1 && grep -q 'nowhere.*QUORREL_DATA' '$WORK/nowhere.err'"
  rm "$WORK/prefix/share/games/quorrel/Font.png"
  (cd "$WORK" && QUORREL_FRAMES=3 timeout 300 "${RUN[@]}" "$WORK/prefix/games/quorrel") >"$WORK/installed2.out" 2>&1
  check "and reads the installed data" test $? = 67
else
  fail "cmake --install"
fi
finish
