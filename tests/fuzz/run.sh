#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the five parsers with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) for a bounded time each, starting from the
# committed corpus. New interesting inputs go to a scratch folder; a finding is
# reported with its reproducer file, to be added to tests/fuzz/corpus/.
# Usage: tests/fuzz/run.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is needed (Debian: clang, libclang-rt-14-dev)"; exit 1; }
out=$(mktemp -d /tmp/quorrel-fuzz-XXXXXX)
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -I. -DGLM_FORCE_CTOR_INIT)
declare -A sources=(
  [obj]="assets/objloader.cpp assets/filebuffer.cpp"
  [font]="gui/widgets/glyphs.cpp"
  [peer]="net/peerlink.cpp race/protocol.cpp race/rounds.cpp race/board.cpp race/host.cpp race/client.cpp
          race/hostsim.cpp race/inputqueue.cpp race/simrun.cpp race/levelbuilder.cpp sim/*.cpp assets/objloader.cpp assets/filebuffer.cpp assets/mesh.cpp"
  [finding]="race/finding/beacon.cpp race/finding/registry.cpp race/finding/wire.cpp net/peerlink.cpp race/protocol.cpp
             race/rounds.cpp race/board.cpp race/host.cpp race/client.cpp race/hostsim.cpp race/inputqueue.cpp
             race/simrun.cpp race/levelbuilder.cpp sim/*.cpp assets/objloader.cpp assets/filebuffer.cpp assets/mesh.cpp"
)
sources[records]="race/records/recordswire.cpp net/securechannel.cpp race/protocol.cpp"
declare -A libs=([records]="-lsodium -lsfml-network -lsfml-system" [obj]="" [font]="" [peer]="-I/usr/include/bullet -lsfml-network -lsfml-system -lBulletDynamics -lBulletCollision -lLinearMath")
libs[finding]=${libs[peer]}
status=0
for target in obj font peer finding records; do
  # shellcheck disable=SC2086
  clang++ "${flags[@]}" "tests/fuzz/${target}_fuzz.cpp" ${sources[$target]} ${libs[$target]} -o "$out/$target"
  mkdir -p "$out/$target-corpus"
  if "$out/$target" -max_total_time="$seconds" -artifact_prefix="$out/$target-" \
       "$out/$target-corpus" "tests/fuzz/corpus/$target" >"$out/$target.log" 2>&1; then
    echo "$target: no finding in ${seconds} s ($(grep -c . "$out/$target.log") log lines, $out/$target.log)"
  else
    status=1
    echo "$target: FINDING, see $out/$target.log and $(ls "$out/$target-"* 2>/dev/null | grep -v corpus | tr '\n' ' ')"
  fi
done
exit $status
