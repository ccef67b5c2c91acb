#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The autopilot over a fixed list of seeds: every level of it must be won but
# for at most two. The lines say which seeds were won, and where a lost one stopped.
# $1 = quorrel_playtest
set -uo pipefail

# Arguments it cannot use: one line on standard error and status 2, no level played.
for args in "--seconds inf" "--seconds 1e30" "--seconds nan" "--seconds 0" "--seconds" \
            "4294967297" "4294967296" "-1" "5-3" "1-x" "12a"; do
  err=$("$1" 1 $args 2>&1 >/dev/null)
  status=$?
  [ "$status" = 2 ] || { echo "FAIL: '1 $args' ended with status $status, not 2"; exit 1; }
  [ "$(wc -l <<<"$err")" = 1 ] || { echo "FAIL: '1 $args' said more than one line: $err"; exit 1; }
done
echo "ok: unusable arguments refused"
# QUORREL_GAME_PRELOAD (set by test.sh for the sanitizer run) keeps the GL
# driver loaded to the end, so its own leaks stay suppressible.
out=$(env ${QUORREL_GAME_PRELOAD:+LD_PRELOAD=$QUORREL_GAME_PRELOAD} "$1" 1-20 2>/dev/null)
status=$?
echo "$out"
[ "$status" = 0 ] || { echo "FAIL: the playtest tool ended with status $status"; exit 1; }
won=$(sed -n 's/^won \([0-9]*\) of 20$/\1/p' <<<"$out")
[ -n "$won" ] || { echo "FAIL: no summary line"; exit 1; }
[ "$won" -ge 18 ] || { echo "FAIL: only $won of 20 levels won"; exit 1; }
echo "ok: $won of 20 levels won"
