#!/bin/bash
# Diagnosis benchmark: a chain of n components (gen.py) diagnosed with
# "-FRmin" (the subset-minimality encoding: one copy of the theory per
# hypothesis) and "-FDsingle" (one guess over the hypotheses), so that the
# cost of the encoding shows against the plain task. Prints wall time, peak
# memory and the diagnoses found (n expected for both).
#
#   bench/diagnosis/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 60; a run cut off shows "timeout").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 60
bench_need_binary

if [ "$mode" = full ]; then sizes="10 20 40 80"; else sizes="10 20 40"; fi

printf "%6s %-10s %9s %9s %10s\n" n task "wall[s]" "peak[MB]" diagnoses
for n in $sizes; do
  python3 "$here/gen.py" "$n" "$work"
  for task in -FRmin -FDsingle; do
    bench_measure "$work/out" "$work/err" \
      "$quarn" -silent "$task" "$work/chain.dl" "$work/chain.hyp" "$work/chain.obs"
    found="$(grep -c '^Diagnosis:' "$work/out" || true)"
    [ "$status" = 124 ] && found="timeout"
    [ "$status" != 0 ] && [ "$status" != 124 ] && found="status $status"
    printf "%6s %-10s %9s %9.1f %10s\n" "$n" "$task" "$wall" "$mb" "$found"
  done
done
