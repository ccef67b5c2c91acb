#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (or build-sanitize/ with QUORREL_SANITIZE=1).
# Usage: tools/build.sh [play|test] [cmake -D...]
#   play (the default): what the game runs and ships: the game, the playtest,
#        the server, the list of servers and the packaged documents; no test
#        tool needed.
#   test: the tests too (QUORREL_TESTS=ON); the build folder keeps them on.
# Extra arguments go to the configuration (cmake -D...).
# Standard output is the build folder's name and nothing else, so callers can
# take it with dir=$(tools/build.sh); what the build is doing goes to standard
# error, where the user sees it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=play
case "${1:-}" in
  play|test) mode=$1; shift ;;
esac
dir=build
opts=(-DCMAKE_BUILD_TYPE=Release)
if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORREL_SANITIZE=ON)
fi
targets=()
if [ "$mode" = test ]; then
  opts+=(-DQUORREL_TESTS=ON)
else
  targets=(--target quorrel quorrel_playtest quorrel_server quorrel_list quorrel_packaged_docs)
fi

say() { echo "$*" >&2; }

# The configuration is quiet unless it fails; a first one says it is running,
# as it looks for every library and takes a few seconds.
[ -f "$dir/CMakeCache.txt" ] || say "Configuring $dir/ ..."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$dir" "${opts[@]}" "$@" >"$log" 2>&1; then
  cat "$log" >&2
  say "Configuring $dir/ failed (above)."
  exit 1
fi

# make's own progress lines ([ 42%] Building CXX object ...) for the steps that
# do work; the lines of targets already up to date are left out, so a build
# with nothing to do says one line. The compiler's errors and warnings come
# through on standard error as they are.
steps=$(mktemp)
trap 'rm -f "$log" "$steps"' EXIT
progress() {
  local n=0 line
  while IFS= read -r line; do
    case $line in
      *"] Built target "*|*"Consolidate compiler generated dependencies"*|*"Scanning dependencies of target"*) continue ;;
    esac
    [ $n -eq 0 ] && say "Building $dir/ ..."
    n=$((n + 1))
    say "$line"
  done
  echo $n >"$steps"
}
start=$SECONDS
if ! cmake --build "$dir" -j "$(nproc)" "${targets[@]}" | progress; then
  say "Building $dir/ failed: the compiler's messages are above."
  exit 1
fi
if [ "$(cat "$steps")" = 0 ]; then
  say "$dir/ is up to date."
else
  say "Built $dir/ in $((SECONDS - start)) s."
fi
echo "$dir"
