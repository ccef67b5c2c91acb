#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with QUORREL_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
opts=(-DCMAKE_BUILD_TYPE=Release)
if [ "${QUORREL_SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORREL_SANITIZE=ON)
fi
cmake -S . -B "$dir" "${opts[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "$dir"
