#!/bin/bash
# Grounding benchmark: generates instances of several families and sizes,
# grounds each one and prints a table of wall time, peak memory and sizes.
#
#   bench/grounding/run.sh [quick|full]
#
# By default the stand-alone driver ground_bench is built (in
# $BUILD, default /tmp/quarn-grounding-bench) and used. With QUARN set to
# the system's binary, that binary runs with "-instantiate -silent" instead
# (the ground program goes to /dev/null; sizes are then not reported).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" ""
build="${BUILD:-/tmp/quarn-grounding-bench}"

if [ -z "${QUARN:-}" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi

if [ "$mode" = full ]; then
  sizes_tc="500 1000 2000"; sizes_chain="300 600 1200"; sizes_tri="2000 8000 32000"
  sizes_col="2000 20000 100000"; sizes_deg="300 1000 2000"
else
  sizes_tc="250 500 1000"; sizes_chain="200 400 800"; sizes_tri="1000 4000 16000"
  sizes_col="1000 10000 50000"; sizes_deg="200 500 1000"
fi

printf "%-9s %7s %9s %10s  %s\n" family size "wall[s]" "peak[MB]" "result"
for family in tc chain triangle colour degree; do
  case $family in
    tc) sizes=$sizes_tc ;; chain) sizes=$sizes_chain ;; triangle) sizes=$sizes_tri ;;
    colour) sizes=$sizes_col ;; degree) sizes=$sizes_deg ;;
  esac
  for n in $sizes; do
    file="$work/$family-$n.lp"
    python3 "$here/gen.py" "$family" "$n" > "$file"
    if [ -n "${QUARN:-}" ]; then
      bench_measure /dev/null "$work/err" "$quarn" -instantiate -silent "$file"
      result="(see $QUARN)"
    else
      bench_measure - "$work/err" "$build/ground_bench" "$file"
      result="$(grep '^result' "$work/err" || tail -1 "$work/err")"
    fi
    printf "%-9s %7s %9s %10.1f  %s\n" "$family" "$n" "$wall" "$mb" "$result"
  done
done
