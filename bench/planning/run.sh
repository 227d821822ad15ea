#!/bin/bash
# Planning benchmark: blocks-world towers to be rebuilt upside down, at plan
# lengths 2, 4, 6 and 8, under optimistic ("-FPopt") and secure ("-FPsec")
# planning. Prints wall time, peak memory, the plans printed and, under
# secure planning, the security checks made and those answered by the plan
# cache, so that the growth with the plan length shows.
#
#   bench/planning/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 60; a run cut off shows "timeout").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 60
bench_need_binary

if [ "$mode" = full ]; then towers="3 4 5"; else towers="3 4"; fi

printf "%-7s %6s %-7s %9s %9s %7s %14s\n" blocks length mode "wall[s]" "peak[MB]" plans "checks/hits"
for n in $towers; do
  mkdir -p "$work/$n"
  python3 "$here/gen.py" "$n" "$work/$n"
  for length in 2 4 6 8; do
    for opts in -FPopt -FPsec; do
      bench_measure "$work/out" "$work/err" \
        "$quarn" -silent -stats++ "$opts" -planlength="$length" "$work/$n/blocks.dl" "$work/$n/blocks.plan"
      plans="$(grep -c '^PLAN' "$work/out" || true)"
      [ "$status" = 124 ] && plans="timeout"
      checks="$(grep -m1 '^Plan sec.checks/cache hits' "$work/err" | sed 's/.*: *//' || true)"
      printf "%-7s %6s %-7s %9s %9.1f %7s %14s\n" "$n" "$length" "$opts" "$wall" \
        "$mb" "$plans" "${checks:--}"
    done
  done
done
