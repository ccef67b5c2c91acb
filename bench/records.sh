#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The records server's figures with SQLite and with a PostgreSQL of the
# bench's own (started in a temporary folder as the tests start one, and
# always stopped): bench/records.sh [BUILD_DIR] [SECONDS].
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-3}
. "$here/../tests/race/records/postgres_lib.sh"
work=$(mktemp -d)
trap 'stop_postgres; rm -rf "$work"' EXIT
start_postgres "$work/db"
"$build/bench/records_server" --postgres "$POSTGRES_URL" "$seconds"
