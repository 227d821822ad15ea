#!/bin/bash
# Deductive-database benchmark: QUARN beside sqlite3 and PostgreSQL on the
# same data read from files, everything printed (to a file, counted, then
# dropped). Workloads and data sets: see gen.py (load of facts, a 3-way
# join, an SQL join with a filter, a bound recursive query, transitive
# closure and same generation). Each data set is built once; each system
# runs it REPEAT times (default 3), the systems taking turns, and the best
# wall time is shown with the peak memory of that run. sqlite3 runs in
# memory (workload a: .import into a new database file); PostgreSQL runs
# on a throw-away server started here (when its programs are installed),
# measured from the psql client, so its memory column is the client's and
# is not shown.
#
#   bench/database/run.sh [LEVELS] [WORKLOADS]
#
# LEVELS: comma-separated, from tiny,small,medium,large (default
# small,medium,large); WORKLOADS: from a,b,c,d,tc,sg (default all).
# QUARN names the binary (default: build/quarn of this checkout), TIMEOUT
# the seconds one run may take (default 600), SYSTEMS the systems to run
# (default "quarn sqlite pg"). Rows: the rows each system printed in its
# first run, with "=" when the sorted sets of rows agree with QUARN's (sets
# are compared up to 3*10^6 rows) and "!=" when they do not. For workload
# a the rows are counted after the run (QUARN: the same facts printed;
# SQL: count(*)).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "" 600
bench_need_binary
levels="${1:-small,medium,large}"
workloads="${2:-a,b,c,d,tc,sg}"
repeat="${REPEAT:-3}"
systems="${SYSTEMS:-quarn sqlite pg}"
chmod 755 "$work"
export PGPASSWORD=""

server="$here/../../tests/unit/odbc/postgres_server.sh"
stop_server() { bash "$server" stop "$work/postgres" >/dev/null 2>&1; }
have_pg=no
if [[ " $systems " == *" pg "* ]]; then
  bench_on_exit=stop_server
  if bash "$server" start "$work/postgres" >"$work/pg.log" 2>&1; then
    have_pg=yes
    # shellcheck disable=SC1091
    . "$work/postgres/env"
    export PGPASSWORD="$PG_PASSWORD"
  else
    echo "(PostgreSQL server could not be started; its column stays empty)" >&2
  fi
fi

python3 "$here/gen.py" "$work/data" --levels "$levels" --workloads "$workloads" > "$work/sets"

# run SYSTEM DIR OUT: one measured run of SYSTEM on the data set in DIR.
run() {
  local sys=$1 dir=$2 out=$3
  case $sys in
    quarn)
      local args=() files=("$dir/facts.dl")
      mapfile -t args < "$dir/quarn.args"
      [ -f "$dir/rules.dl" ] && files+=("$dir/rules.dl")
      [ -f "$dir/query.sql" ] && files+=("$dir/query.sql")
      bench_measure "$out" "$work/err" "$quarn" -silent "${args[@]}" "${files[@]}" ;;
    sqlite)
      rm -f "$dir/new.db"
      (cd "$dir" && bench_measure "$out" "$work/err" sqlite3 -batch "$(cat sqlite.target)" ".read sqlite.sql"
       echo "$status $wall $kb $mb" > "$work/sub") ;;
    pg)
      (cd "$dir" && bench_measure "$out" "$work/err" "$PG_BIN/psql" -X -q -A -t -F , \
         -h "$PG_SOCKET" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DATABASE" -f pg.sql
       echo "$status $wall $kb $mb" > "$work/sub") ;;
  esac
  if [ "$sys" != quarn ]; then read -r status wall kb mb < "$work/sub"; fi
  if [ "$status" != 0 ]; then
    echo "$sys failed on $dir (status $status):" >&2
    head -5 "$work/err" >&2
  fi
}

# rows SYSTEM DIR OUT: "count" or "count distinct digest" of the output.
rows() {
  local sys=$1 dir=$2 out=$3 kind fmt
  kind=$(cat "$dir/kind")
  if [[ "$dir" == */a-* ]]; then
    case $sys in
      quarn)
        local files=("$dir/facts.dl")
        "$quarn" -silent "${files[@]}" > "$out"
        fmt=answer-set ;;
      sqlite) sqlite3 "$dir/new.db" "SELECT count(*) FROM e;"; return ;;
      pg) "$PG_BIN/psql" -X -q -A -t -h "$PG_SOCKET" -p "$PG_PORT" -U "$PG_USER" \
            -d "$PG_DATABASE" -c "SELECT count(*) FROM e;"; return ;;
    esac
  elif [ "$sys" = quarn ]; then fmt=$kind; else fmt=csv; fi
  local count
  count=$(python3 "$here/rows.py" "$fmt" "$out")
  if [ "$count" -le 3000000 ]; then python3 "$here/rows.py" "$fmt" "$out" --digest; else echo "$count"; fi
}

printf "%-4s %-7s %8s | %-24s | %-24s | %-12s | %s\n" work level size "QUARN s / MB" "sqlite3 s / MB" "PostgreSQL s" \
  "rows: QUARN sqlite3 PostgreSQL"
while read -r dir; do
  name=$(basename "$dir")
  w=${name%-*} level=${name##*-}
  size=$(cat "$dir/size")
  declare -A best=() mem=() count=()
  for sys in $systems; do best[$sys]=""; mem[$sys]=""; count[$sys]=""; done
  for ((rep = 1; rep <= repeat; rep++)); do
    for sys in $systems; do
      [ "$sys" = pg ] && [ "$have_pg" = no ] && continue
      run "$sys" "$dir" "$work/out"
      if [ "$status" = 124 ]; then
        best[$sys]=${best[$sys]:-timeout}
      elif [ "$status" != 0 ]; then
        best[$sys]="failed"
      elif [ -z "${best[$sys]}" ] || [ "${best[$sys]}" = timeout ] ||
           { [ "${best[$sys]}" != failed ] && (( $(echo "$wall < ${best[$sys]}" | bc) )); }; then
        best[$sys]=$wall
        mem[$sys]=$(printf "%.0f" "$mb")
      fi
      if [ "$rep" = 1 ] && [ "$status" = 0 ]; then count[$sys]=$(rows "$sys" "$dir" "$work/out"); fi
      : > "$work/out"
    done
  done
  # Row check: equal digests (or equal counts, when no digest) as QUARN's.
  rowcol=""
  for sys in quarn sqlite pg; do
    c=${count[$sys]:-}
    if [ -z "$c" ]; then rowcol+=" -"; continue; fi
    read -r n _ digest <<< "$c"
    mark=""
    if [ "$sys" != quarn ] && [ -n "${count[quarn]:-}" ]; then
      read -r qn _ qdigest <<< "${count[quarn]}"
      if [ -n "${digest:-}" ] && [ -n "${qdigest:-}" ]; then
        [ "$digest" = "$qdigest" ] && mark="=" || mark="!="
      elif [ "$n" != "$qn" ]; then mark="!="
      fi
    fi
    rowcol+=" $n$mark"
  done
  cell() { local t=${best[$1]:-} m=${mem[$1]:-}; [ -z "$t" ] && { echo "-"; return; }; echo "$t${m:+ / $m}"; }
  printf "%-4s %-7s %8s | %-24s | %-24s | %-12s |%s\n" "$w" "$level" "$size" "$(cell quarn)" "$(cell sqlite)" \
    "${best[pg]:--}" "$rowcol"
  unset best mem count
done < "$work/sets"
