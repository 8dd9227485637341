#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL server on 127.0.0.1 and removes
# the server afterwards. The command finds it through QV_TEST_PG (a libpq
# connection string to the maintenance database) and PGPASSFILE.
set -euo pipefail
BIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
DIR=$(mktemp -d /tmp/qv-pg.XXXXXX)
chmod 755 "$DIR"
PORT=${QV_PG_PORT:-$((20000 + RANDOM % 20000))}
PW=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')

as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
stop() {
  as_pg "$BIN/pg_ctl" -D "$DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
trap stop EXIT

mkdir -p "$DIR/sock"
printf '%s\n' "$PW" > "$DIR/pw"
[ "$(id -u)" -eq 0 ] && chown -R postgres: "$DIR"
chmod 600 "$DIR/pw"
as_pg "$BIN/initdb" -D "$DIR/data" -U postgres --pwfile="$DIR/pw" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$DIR/initdb.log" 2>&1 \
  || { cat "$DIR/initdb.log"; exit 1; }
as_pg "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -t 30 \
  -o "-p $PORT -k $DIR/sock -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null \
  || { cat "$DIR/server.log"; exit 1; }

# The password reaches libpq through a password file, never a command line.
PASSFILE=$(mktemp /tmp/qv-pgpass.XXXXXX)
printf '127.0.0.1:%s:*:postgres:%s\n' "$PORT" "$PW" > "$PASSFILE"
chmod 600 "$PASSFILE"
trap 'stop; rm -f "$PASSFILE"' EXIT
export PGPASSFILE="$PASSFILE"
export QV_TEST_PG="host=127.0.0.1 port=$PORT user=postgres dbname=postgres"
"$@"
