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
mode="${1:-quick}"
quarn="${QUARN:-$here/../../build/quarn}"
limit="${TIMEOUT:-300}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ -x "$quarn" ] || { echo "no binary at $quarn (build it, or set QUARN)" >&2; exit 1; }

if [ "$mode" = full ]; then sizes="1000 3000 10000"; else sizes="1000 3000"; fi

# The value of one statistics line, or "-".
stat() { local v; v="$(grep -m1 "^$1" "$work/err" | sed 's/.*: *//')" || true; echo "${v:--}"; }

printf "%6s %-10s %9s %9s %12s %12s %12s %8s %10s\n" \
  rules opts "wall[s]" "peak[MB]" "projection" "subsumption" "instantiate" "rules" "size"
for n in $sizes; do
  file="$work/rules-$n.lp"
  python3 "$here/gen.py" "$n" > "$file"
  for opts in -ORp- -ORp "-ORp -OS"; do
    status=0
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %M" -o "$work/time" timeout "$limit" \
      "$quarn" -silent -n=1 -stats++ $opts "$file" >"$work/out" 2>"$work/err" || status=$?
    read -r wall kb < <(tail -1 "$work/time")
    [ "$status" = 124 ] && wall="timeout"
    printf "%6s %-10s %9s %9.1f %12s %12s %12s %8s %10s\n" "$n" "$opts" "$wall" \
      "$(echo "$kb / 1024" | bc -l)" "$(stat 'Rewriting-Projection')" \
      "$(stat 'SubsumptionChecking')" "$(stat 'Instantiation time')" "$(stat 'Rules (IDB)')" \
      "$(stat 'Structural Size')"
  done
done
