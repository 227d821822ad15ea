#!/bin/bash
# The wide closing family: one aggregate over the atoms of N small head
# cycles that support only themselves, so that the search closes N
# components one after the other before the aggregate is decided
# (bench/aggregates/gen.py, families wide-SHAPE). Runs every shape under
# each option set at the sizes below and prints wall time and choice points
# ("-stats") of one binary or of two side by side, with whether the two
# printed the same output, the time of the same program without the
# aggregate rule (family wide-none, or its hcf twin: what closing everything
# at once costs), and the factor by which the time grew from the size
# before.
#
#   bench/aggregates/closing_wide.sh [SIZES...]   (default: 1000 2000 4000 8000 16000 32000)
#
# QUARN names the binary (default build/quarn of this tree), BEFORE a second
# one to compare with; TIMEOUT the seconds one run may take (default 20). A
# run cut off shows "timeout", and that binary skips the row's larger sizes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup quick 20
bench_need_binary
sizes="${*:-1000 2000 4000 8000 16000 32000}"
before="${BEFORE:-}"

# Runs binary $1 on the remaining arguments with "-stats"; sets $time and
# $choices, and leaves standard output in $2.
measure() {
  local bin=$1 out=$2
  shift 2
  bench_measure "$out" "$work/err" "$bin" -silent -stats "$@"
  bench_search_outcome "$work/err"
}

growth() {  # the factor from $1 to $2, or "-"
  awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && a > 0.02) printf "%.2f", b / a; else print "-" }'
}

printf "%-6s %-9s %6s | %7s %7s %5s | %7s" shape options N "time[s]" choices grow "no-agg"
[ -n "$before" ] && printf " | %7s %7s | %s" before choices same
echo
echo "a?" > "$work/query"
for shape in single neg sum two disj hcf weak; do
  for options in default -OH- --pospts -n=1 -brave; do
    args=()
    case $options in
      default) ;;
      -brave) args=(-brave "$work/query") ;;
      *) args=("$options") ;;
    esac
    [ "$shape" = hcf ] && args+=(--noGUS)
    cut_new=""
    cut_before=""
    last=""
    for n in $sizes; do
      file="$work/$shape-$n.lp"
      base="$work/none-$n.lp"
      python3 "$here/gen.py" "wide-$shape" "$n" > "$file"
      grep -v '#count\|#sum\|^:~' "$file" > "$base"
      bench_unless_cut cut_new "$work/new" measure "$quarn" "$work/new" "${args[@]}" "$file"
      new_time=$time
      printf "%-6s %-9s %6s | %7s %7s %5s" "$shape" "$options" "$n" "$time" "$choices" "$(growth "$last" "$time")"
      last=$time
      measure "$quarn" "$work/base" "${args[@]}" "$base"
      printf " | %7s" "$time"
      if [ -n "$before" ]; then
        bench_unless_cut cut_before "$work/old" measure "$before" "$work/old" "${args[@]}" "$file"
        same=yes
        if [ "$new_time" = ">limit" ] || [ "$new_time" = timeout ] || [ "$time" = ">limit" ] || [ "$time" = timeout ]; then
          same=-
        elif ! cmp -s "$work/new" "$work/old"; then
          same=NO
        fi
        printf " | %7s %7s | %s" "$time" "$choices" "$same"
      fi
      echo
    done
  done
done
