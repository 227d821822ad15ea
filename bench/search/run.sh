#!/bin/bash
# Search benchmark: generates instances of several families and sizes, runs
# the system on each for its first answer set under the lookahead heuristic
# ("-OH") and the plain choice ("-OH-"), and prints a table of wall time,
# peak memory, the answer sets printed and the search counters of "-stats++"
# (a dash where the statistics are not printed).
#
#   bench/search/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 60; a run cut off shows "timeout").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 60
bench_need_binary

if [ "$mode" = full ]; then
  sizes_sat="150 200 250 300"; sizes_sat3="400 800 1600"; sizes_col="100 200 400"; sizes_ham="15 30 60"
  sizes_pairs="10000 30000 100000"
else
  sizes_sat="100 150 200"; sizes_sat3="200 400 800"; sizes_col="50 100 200"; sizes_ham="10 20 30"
  sizes_pairs="10000 30000"
fi

# The value of one statistics line, or "-".
stat() { local v; v="$(grep -m1 "^$1" "$work/err" | sed 's/.*: *//')" || true; echo "${v:--}"; }

printf "%-9s %6s %-5s %9s %9s %7s %10s %10s %10s\n" \
  family size opts "wall[s]" "peak[MB]" "models" "choices" "lookaheads" "inconsist."
for family in sat sat3 colour hamilton pairs; do
  options="-OH -OH-"
  case $family in
    sat) sizes=$sizes_sat ;; sat3) sizes=$sizes_sat3 ;; colour) sizes=$sizes_col ;; hamilton) sizes=$sizes_ham ;;
    # Search depth: the lookahead sweeps every atom at every level, so
    # only the plain choice reaches these depths in time.
    pairs) sizes=$sizes_pairs; options="-OH-" ;;
  esac
  for n in $sizes; do
    file="$work/$family-$n.lp"
    python3 "$here/gen.py" "$family" "$n" > "$file"
    for opts in $options; do
      bench_measure "$work/out" "$work/err" "$quarn" -silent -n=1 -stats++ "$opts" "$file"
      models="$(grep -c '^{' "$work/out" || true)"
      [ "$status" = 124 ] && models="timeout"
      printf "%-9s %6s %-5s %9s %9.1f %7s %10s %10s %10s\n" "$family" "$n" "$opts" "$wall" \
        "$mb" "$models" "$(stat 'Choice Points  ')" \
        "$(stat 'Lookaheads performed')" "$(stat ' Inconsistent lookaheads')"
    done
  done
done
