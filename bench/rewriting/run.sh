#!/bin/bash
# Rewriting benchmark: programs of 10^3, 3*10^3 and 10^4 rules (quick: up
# to 3*10^3) run with projection rewriting off ("-ORp-"), on (the default)
# and with subsumption checking as well ("-OS"); the table shows wall time,
# peak memory, the times of the two rewritings and of instantiation from
# "-stats++", the rules after rewriting and the structural size of the
# instantiated program. Projection and subsumption
# are quadratic at worst in the number of rules; here grounding dominates.
#
#   bench/rewriting/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 300; a run cut off shows "timeout").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 300
bench_need_binary

if [ "$mode" = full ]; then sizes="1000 3000 10000"; else sizes="1000 3000"; fi

# The value of one statistics line, or "-".
stat() { local v; v="$(grep -m1 "^$1" "$work/err" | sed 's/.*: *//')" || true; echo "${v:--}"; }

printf "%6s %-10s %9s %9s %12s %12s %12s %8s %10s\n" \
  rules opts "wall[s]" "peak[MB]" "projection" "subsumption" "instantiate" "rules" "size"
for n in $sizes; do
  file="$work/rules-$n.lp"
  python3 "$here/gen.py" "$n" > "$file"
  for opts in -ORp- -ORp "-ORp -OS"; do
    # shellcheck disable=SC2086
    bench_measure "$work/out" "$work/err" "$quarn" -silent -n=1 -stats++ $opts "$file"
    [ "$status" = 124 ] && wall="timeout"
    printf "%6s %-10s %9s %9.1f %12s %12s %12s %8s %10s\n" "$n" "$opts" "$wall" \
      "$mb" "$(stat 'Rewriting-Projection')" \
      "$(stat 'SubsumptionChecking')" "$(stat 'Instantiation time')" "$(stat 'Rules (IDB)')" \
      "$(stat 'Structural Size')"
  done
done
