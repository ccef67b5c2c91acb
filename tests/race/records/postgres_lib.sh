# SPDX-License-Identifier: GPL-3.0-or-later
# A PostgreSQL of one's own, for the records tests and benchmarks (sourced):
# start_postgres DIR makes a cluster in DIR (initdb, as nobody when run as
# root: PostgreSQL refuses root), starts it on a Unix socket in DIR alone (no
# TCP port taken), a password required, and makes the database "boards"; it
# sets POSTGRES_URL (the password in it) and POSTGRES_PASSWORD. stop_postgres
# stops it (a fast shutdown); call it from an EXIT trap. postgres_bin says
# where the programs are, or nothing when PostgreSQL is not installed.
PG_PID=
postgres_bin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$bin" ] && [ -x "$bin/initdb" ] && echo "$bin"
}
start_postgres() {
  local db=$1 bin as_db=()
  bin=$(postgres_bin) || { echo "PostgreSQL is not installed (package postgresql)"; return 1; }
  mkdir -p "$db"
  if [ "$(id -u)" = 0 ]; then
    as_db=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chmod 755 "$(dirname "$db")"
  fi
  POSTGRES_PASSWORD="pw-$RANDOM$RANDOM-secret"
  printf '%s\n' "$POSTGRES_PASSWORD" > "$db/password"
  [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$db"
  if ! "${as_db[@]}" "$bin/initdb" -D "$db/data" -U records --pwfile="$db/password" --auth=scram-sha-256 \
         -E UTF8 --no-instructions > "$db/initdb.log" 2>&1; then
    echo "initdb failed: $(tail -n 5 "$db/initdb.log")"
    return 1
  fi
  rm -f "$db/password"
  "${as_db[@]}" "$bin/postgres" -D "$db/data" -k "$db" -c listen_addresses= -p 5432 -c max_connections=40 \
    -c shared_buffers=16MB > "$db/postgres.log" 2>&1 &
  PG_PID=$!
  local ready=0
  for _ in $(seq 1 600); do
    "$bin/pg_isready" -q -h "$db" -p 5432 && { ready=1; break; }
    kill -0 "$PG_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ $ready != 1 ]; then
    echo "PostgreSQL did not start: $(tail -n 5 "$db/postgres.log")"
    return 1
  fi
  PGPASSWORD=$POSTGRES_PASSWORD "$bin/createdb" -h "$db" -p 5432 -U records boards || { echo "createdb failed"; return 1; }
  POSTGRES_URL="postgresql://records:$POSTGRES_PASSWORD@/boards?host=$db&port=5432"
  POSTGRES_SOCKET=$db
}
stop_postgres() {
  [ -n "$PG_PID" ] || return 0
  kill -INT "$PG_PID" 2>/dev/null
  wait "$PG_PID" 2>/dev/null
  PG_PID=
}
# psql_boards SQL: one statement on the database, as the records user.
psql_boards() {
  PGPASSWORD=$POSTGRES_PASSWORD "$(postgres_bin)/psql" -q -h "$POSTGRES_SOCKET" -p 5432 -U records -d boards -c "$1"
}
