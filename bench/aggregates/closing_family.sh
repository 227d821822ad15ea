#!/bin/bash
# The closing family: aggregates over the atoms of a head cycle that
# supports only itself, so that they stay open until the search closes
# them (bench/aggregates/gen.py, families closing-FUNCTION-SHAPE). Runs
# every function (#count < 2, #sum <= 3, #count = 0, #times < 4, #max < 2,
# #min > 90) in every shape (one head atom, a disjunctive head over a head
# cycle, the aggregate default-negated, and the head-cycle-free loop under
# "--noGUS") at the sizes below, and prints wall time and choice points
# ("-stats") of one binary or of two side by side, with whether the two
# printed the same answer sets.
#
#   bench/aggregates/closing_family.sh [SIZES...]    (default: 8 16 32 64)
#
# QUARN names the binary (default build/quarn of this tree), BEFORE a second
# one to compare with; OPTIONS are added to every run (e.g. "-OH-");
# TIMEOUT the seconds one run may take (default 10). A run cut off shows
# "timeout", and that binary skips the row's larger sizes (">limit").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup quick 10
bench_need_binary
sizes="${*:-8 16 32 64}"
before="${BEFORE:-}"
read -r -a extra <<< "${OPTIONS:-}"

# Runs binary $1 on $2 with "-stats"; sets $time and $choices, and leaves
# the answer sets in $3.
measure() {
  local bin=$1 file=$2 out=$3
  shift 3
  bench_measure "$out.raw" "$work/err" "$bin" -stats "${extra[@]}" "$@" "$file"
  grep '^{' "$out.raw" > "$out" || true
  bench_search_outcome "$work/err"
}

printf "%-7s %-6s %4s | %8s %9s" function shape N "time[s]" choices
[ -n "$before" ] && printf " | %8s %9s | %s" "before" "choices" "same"
echo
for function in count sum count0 times max min; do
  for shape in single disj neg hcf; do
    options=()
    [ "$shape" = hcf ] && options=(--noGUS)
    cut_new=""
    cut_before=""
    for n in $sizes; do
      file="$work/$function-$shape-$n.lp"
      python3 "$here/gen.py" "closing-$function-$shape" "$n" > "$file"
      bench_unless_cut cut_new "$work/new" measure "$quarn" "$file" "$work/new" "${options[@]}"
      printf "%-7s %-6s %4s | %8s %9s" "$function" "$shape" "$n" "$time" "$choices"
      if [ -n "$before" ]; then
        bench_unless_cut cut_before "$work/old" measure "$before" "$file" "$work/old" "${options[@]}"
        same=yes
        if [ ! -s "$work/new" ] || [ ! -s "$work/old" ]; then
          same=-
        elif ! cmp -s "$work/new" "$work/old"; then
          same=NO
        fi
        printf " | %8s %9s | %s" "$time" "$choices" "$same"
      fi
      echo
    done
  done
done
