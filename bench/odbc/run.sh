#!/bin/bash
# Database import and export benchmark: for SQLite and PostgreSQL (a
# throw-away server started and stopped here), seeds tables of several
# sizes, then runs the system to import every row as a fact ("#import"),
# and to import and write the facts back into a new table ("#export", one
# prepared statement in one transaction). Prints wall time, peak memory and
# the rows found in the written table.
#
# Then the export alone beside PostgreSQL's own bulk load: the same rows as
# facts and as CSV; for each size, best of REPEAT runs taken in turn, the
# system reading the facts only, reading them and exporting them to a new
# table, and "psql \copy" of the CSV into a new table. "export" is the
# difference of the first two, "ratio" the whole run with export over
# \copy, and "export ratio" the export alone over \copy.
#
#   bench/odbc/run.sh [quick|full|export]     (export: the second part only)
#
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 600; a run cut off shows "timeout");
# REPEAT the runs of each export measurement (default 3).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 600
bench_need_binary
server="$here/../../tests/unit/odbc/postgres_server.sh"
chmod 755 "$work"
stop_server() { bash "$server" stop "$work/postgres" >/dev/null 2>&1; }
bench_on_exit=stop_server

if [ "$mode" = full ]; then sizes="1000 10000 100000 300000"; else sizes="1000 10000 100000"; fi

driver() {
  local name
  for dir in /usr/lib/"$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)"/odbc /usr/lib/odbc; do
    for name in "$@"; do [ -f "$dir/$name" ] && { echo "$dir/$name"; return; }; done
  done
  echo "ODBC driver $* not found" >&2; exit 1
}

bash "$server" start "$work/postgres" >/dev/null
# shellcheck disable=SC1091
. "$work/postgres/env"
psql_run() { PGPASSWORD="$PG_PASSWORD" "$PG_BIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h "$PG_SOCKET" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DATABASE" -c "$1"; }

cat >"$work/odbcinst.ini" <<END
[SQLite3]
Driver=$(driver libsqlite3odbc.so)
[PostgreSQL Unicode]
Driver=$(driver psqlodbcw.so)
END
cat >"$work/odbc.ini" <<END
[lite]
Driver=SQLite3
Database=$work/bench.db
[pg]
Driver=PostgreSQL Unicode
Servername=$PG_SOCKET
Port=$PG_PORT
Database=$PG_DATABASE
END
export ODBCSYSINI="$work" ODBCINI="$work/odbc.ini"

# Runs quarn on the program; prints wall time and peak memory.
measure() {
  bench_measure "$work/out" "$work/err" "$quarn" -silent "$1"
  if [ "$status" = 124 ]; then echo "timeout -"; return; fi
  if [ "$status" != 0 ] || [ -s "$work/err" ]; then echo "failed($status): $(head -c 200 "$work/err")" >&2; fi
  printf "%s %.1f\n" "$wall" "$mb"
}

if [ "$mode" = export ]; then dbs=""; else dbs="lite pg"; fi
[ -z "$dbs" ] || printf "%-10s %8s %12s %9s %14s %9s %9s\n" database rows "import[s]" "peak[MB]" "imp+exp[s]" "peak[MB]" written
for db in $dbs; do
  for n in $sizes; do
    case $db in
      lite)
        user=quarn password=unused
        sqlite3 "$work/bench.db" "CREATE TABLE rows_$n(a1 VARCHAR(255), a2 INTEGER);
          WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < $n)
          INSERT INTO rows_$n SELECT 'name' || x, x FROM c;"
        count() { sqlite3 "$work/bench.db" "SELECT count(*) FROM $1"; } ;;
      pg)
        user=$PG_USER password=$PG_PASSWORD
        psql_run "CREATE TABLE rows_$n(a1 VARCHAR(255), a2 INTEGER);
          INSERT INTO rows_$n SELECT 'name' || x, x FROM generate_series(1, $n) x;"
        count() { psql_run "SELECT count(*) FROM $1"; } ;;
    esac
    import="#import($db, \"$user\", \"$password\", \"SELECT a1, a2 FROM rows_$n\", p)."
    echo "$import" >"$work/import.dl"
    printf '%s\n#export(%s, "%s", "%s", p, copy_%s).\n' "$import" "$db" "$user" "$password" "$n" >"$work/export.dl"
    read -r iw im < <(measure "$work/import.dl")
    read -r ew em < <(measure "$work/export.dl")
    printf "%-10s %8s %12s %9s %14s %9s %9s\n" "$db" "$n" "$iw" "$im" "$ew" "$em" "$(count "copy_$n" 2>/dev/null || echo -)"
  done
done

# ---- Export beside psql \copy -------------------------------------------------
if [ "$mode" = full ]; then export_sizes="10000 100000 300000"; else export_sizes="10000 100000"; fi
repeat=${REPEAT:-3}
copy_command=(env PGPASSWORD="$PG_PASSWORD" "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCKET" -p "$PG_PORT"
  -U "$PG_USER" -d "$PG_DATABASE")
# Wall seconds of one command, standard output and error dropped; "-" when
# it fails or is cut off.
seconds() {
  bench_measure /dev/null "$work/err" "$@"
  if [ "$status" != 0 ] || [ -s "$work/err" ]; then
    echo "failed($status): $(head -c 200 "$work/err")" >&2
    echo -
  else
    echo "$wall"
  fi
}
least() { printf '%s\n' "$@" | grep -v '^-$' | sort -g | head -1; }

echo
printf "%-10s %8s %9s %14s %9s %9s %7s %13s %9s\n" database rows "load[s]" "load+exp[s]" "export[s]" "copy[s]" ratio "export ratio" written
for n in $export_sizes; do
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "p(name%d,%d).\n", i, i }' >"$work/facts.dl"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "name%d,%d\n", i, i }' >"$work/rows.csv"
  printf '#export(pg, "%s", "%s", p, out_%s).\n' "$PG_USER" "$PG_PASSWORD" "$n" >"$work/to_pg.dl"
  loads=() exports=() copies=()
  for ((r = 0; r < repeat; r++)); do
    PGOPTIONS="-c client_min_messages=warning" psql_run "DROP TABLE IF EXISTS out_$n; DROP TABLE IF EXISTS copied_$n;
      CREATE TABLE copied_$n(a1 VARCHAR(255), a2 INTEGER);"
    loads+=("$(seconds "$quarn" -silent "$work/facts.dl")")
    exports+=("$(seconds "$quarn" -silent "$work/facts.dl" "$work/to_pg.dl")")
    copies+=("$(seconds "${copy_command[@]}" -c "\\copy copied_$n FROM '$work/rows.csv' WITH (FORMAT csv)")")
  done
  load=$(least "${loads[@]}") both=$(least "${exports[@]}") copied=$(least "${copies[@]}")
  written=$(psql_run "SELECT count(*) FROM out_$n" 2>/dev/null || echo -)
  rows=$(psql_run "SELECT count(*) FROM copied_$n" 2>/dev/null || echo -)
  [ "$rows" = "$n" ] || echo "psql \\copy wrote $rows rows of $n" >&2
  if [ -n "$load" ] && [ -n "$both" ] && [ -n "$copied" ]; then
    read -r exp ratio exratio < <(echo "$load $both $copied" | awk '{ e = $2 - $1; printf "%.2f %.2f %.2f\n", e, $2 / $3, e / $3 }')
  else
    exp=- ratio=- exratio=-
  fi
  printf "%-10s %8s %9s %14s %9s %9s %7s %13s %9s\n" pg "$n" "${load:--}" "${both:--}" "$exp" "${copied:--}" "$ratio" "$exratio" "$written"
done
