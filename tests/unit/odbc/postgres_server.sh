#!/bin/bash
# A throw-away PostgreSQL server for the database tests.
#
#   postgres_server.sh start STATE_DIR   initdb into a new temporary directory,
#                                        start the server on a private socket
#                                        directory (no TCP), create the user
#                                        "quarn" with a random password and the
#                                        database "quarn"; write STATE_DIR/env
#   postgres_server.sh stop STATE_DIR    stop that server and remove its files
#
# The server refuses to run as root, so under root it runs as the user
# "postgres" (or "nobody"), which owns its files. A missing server program is
# an error, never a reason to skip: the tests need the server.
set -euo pipefail

command=${1:?start or stop}
state=${2:?state directory}
env_file=$state/env
port=54329

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$PG_OWNER" -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  [ -f "$env_file" ] || return 0
  # shellcheck disable=SC1090
  . "$env_file"
  as_owner "$PG_BIN/pg_ctl" -D "$PG_ROOT/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf -- "$PG_ROOT"
  rm -f -- "$env_file"
}

case $command in
  stop)
    stop_server
    exit 0
    ;;
  start) ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac

mkdir -p "$state"
stop_server  # a server left behind by an interrupted run

PG_BIN=
for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && [ -x "$dir/psql" ]; then
    PG_BIN=$dir
    break
  fi
done
if [ -z "$PG_BIN" ]; then
  echo "postgres_server.sh: PostgreSQL server programs (initdb, pg_ctl, psql) not found;" \
       "install the Debian package postgresql (make deps)" >&2
  exit 1
fi

PG_OWNER=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then PG_OWNER=postgres; else PG_OWNER=nobody; fi
fi

PG_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/quarn-postgres.XXXXXX")
PG_PASSWORD=pw$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')
cat >"$env_file" <<END
PG_BIN=$PG_BIN
PG_ROOT=$PG_ROOT
PG_OWNER=$PG_OWNER
PG_SOCKET=$PG_ROOT/socket
PG_PORT=$port
PG_USER=quarn
PG_PASSWORD=$PG_PASSWORD
PG_DATABASE=quarn
END
trap 'echo "postgres_server.sh: start failed; server log:" >&2; cat "$PG_ROOT/log" >&2 2>/dev/null || true; stop_server' ERR

chmod 755 "$PG_ROOT"
mkdir "$PG_ROOT/socket"
printf '%s\n' "$PG_PASSWORD" >"$PG_ROOT/password"
: >"$PG_ROOT/log"
if [ "$(id -u)" -eq 0 ]; then chown -R "$PG_OWNER" "$PG_ROOT"; fi

as_owner "$PG_BIN/initdb" -D "$PG_ROOT/data" -U quarn -A md5 --pwfile="$PG_ROOT/password" \
  --no-sync -E UTF8 --locale=C >"$PG_ROOT/log" 2>&1
rm -f "$PG_ROOT/password"
as_owner "$PG_BIN/pg_ctl" -D "$PG_ROOT/data" -l "$PG_ROOT/log" -w -t 60 \
  -o "-k $PG_ROOT/socket -p $port -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  start >/dev/null
PGPASSWORD=$PG_PASSWORD "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_ROOT/socket" -p "$port" -U quarn \
  -d postgres -c "CREATE DATABASE quarn"
echo "PostgreSQL server ready: $PG_ROOT/socket, port $port"
