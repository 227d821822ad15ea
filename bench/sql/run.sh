#!/bin/bash
# SQL front-end benchmark: a join of two relations of n facts each, asked
# once as an SQL query ("-FS") and once as the same query written as a rule,
# side by side. Prints wall time, peak memory and the number of answer
# tuples of both; the SQL path should add only its translation time.
# Then chains of n SELECTs joined by UNION, INTERSECT and EXCEPT: their
# translation should grow linearly with n.
#
#   bench/sql/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this checkout).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" ""

if [ "$mode" = full ]; then sizes="10000 100000 300000"; else sizes="10000 30000 100000"; fi

measure() {  # label, then the command; prints one table line
  local label=$1; shift
  bench_measure "$work/out" "$work/err" "$@"
  local tuples
  if [ "$label" = sql ]; then
    tuples=$(wc -l < "$work/out")
  else
    tuples=$(grep -o 'q(' "$work/out" | wc -l || true)
  fi
  printf "%7s %-5s %9s %10.1f %9s\n" "$n" "$label" "$wall" "$mb" "$tuples"
}

printf "%7s %-5s %9s %10s %9s\n" n path "wall[s]" "peak[MB]" tuples
for n in $sizes; do
  python3 "$here/gen.py" "$n" "$work"
  measure sql "$quarn" -FS -silent "$work/facts.dl" "$work/query.sql"
  measure rule "$quarn" -silent -pfilter=q "$work/facts.dl" "$work/query.dl"
done

printf "\n%7s %-9s %9s %10s %9s\n" n chain "wall[s]" "peak[MB]" tuples
if [ "$mode" = full ]; then chains="50000 100000 200000"; else chains="25000 50000 100000"; fi
for n in $chains; do
  for op in UNION INTERSECT EXCEPT; do
    python3 "$here/gen.py" "$n" "$work" "$op"
    bench_measure "$work/out" "$work/err" "$quarn" -FS -silent "$work/chain.dl" "$work/chain.sql"
    printf "%7s %-9s %9s %10.1f %9s\n" "$n" "$op" "$wall" "$mb" "$(wc -l < "$work/out")"
  done
done
