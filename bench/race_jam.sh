#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long a real joiner takes to get into the dedicated server while 70 idle
# peer links and 7,000 HELLOs a second from one address try to lock it out
# (tests/support/race_jam). Runs RUNS jams of 6 s on the loopback, each
# against a fresh server, and prints each join time, their median and the
# slowest.
# Usage: bench/race_jam.sh [BUILD_DIR] [RUNS]   (BUILD_DIR built with the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
if [ ! -x "$build/tests/race_jam" ] || [ ! -x "$build/quorrel_server" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORREL_TESTS=ON >/dev/null
  cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" --target quorrel_server race_jam >/dev/null
fi
work=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
times=()
for run in $(seq "$runs"); do
  port=$((20000 + RANDOM % 20000))
  "$build/quorrel_server" --port "$port" --state "$work" > "$work/server.out" 2>&1 &
  server=$!
  for _ in $(seq 100); do grep -q '^Racing on port' "$work/server.out" && break; sleep 0.05; done
  line=$("$build/tests/race_jam" "$port" 6 | head -n 1)
  kill "$server"; wait "$server" 2>/dev/null || true; server=
  echo "run $run: $line"
  t=$(echo "$line" | sed -nE 's/^joined in ([0-9.]+) s.*/\1/p')
  times+=("${t:-inf}")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -g)
echo "join time under the jam: median $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p") s, slowest $(echo "$sorted" | tail -n 1) s over $runs runs"
