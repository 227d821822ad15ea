#!/bin/bash
# Large single constructs: a long rule body (ground, with one variable, with
# a chain of variables, with comparisons, with equalities), one wide disjunctive head, one
# long token, and the many-of-a-kind shapes of gen.py (rules, predicates,
# facts, weak constraints, deep terms...), each at several sizes. Prints wall time, peak memory and the
# exit status of a run for the first answer set, so growth faster than
# linear shows in the rows of a family.
#
#   bench/large_constructs/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 120; a run cut off shows status 124).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 120
bench_need_binary

if [ "$mode" = full ]; then
  sizes_body="10000 30000 100000 300000"; sizes_var="1000 10000 30000 100000"
  sizes_chain="3000 10000 30000 100000"; sizes_cmp="1000 3000 10000 30000"
  sizes_head="1000 3000 10000 30000"; sizes_token="1000000 4000000 16000000 64000000"
  sizes_many="1000 10000 100000"
else
  sizes_body="10000 30000 100000"; sizes_var="1000 10000 30000"
  sizes_chain="3000 10000 30000"; sizes_cmp="1000 3000 10000"
  sizes_head="1000 3000 10000"; sizes_token="1000000 4000000 16000000"
  sizes_many="1000 10000"
fi
# FAMILIES (space-separated) picks the rows; default: all of them.
families="${FAMILIES:-body body_var body_chain body_cmp body_eq head token body_bi head_var safe_rev rules preds cycle
  facts term list weak aggset constr query magic_chain objects obj_chain}"

printf "%-10s %9s %9s %9s %7s\n" family size "wall[s]" "peak[MB]" status
for family in $families; do
  case $family in
    body) sizes=$sizes_body ;; body_var) sizes=$sizes_var ;; body_chain) sizes=$sizes_chain ;;
    body_cmp | body_eq | magic_chain) sizes=$sizes_cmp ;; head) sizes=$sizes_head ;; token) sizes=$sizes_token ;;
    *) sizes=$sizes_many ;;
  esac
  for n in $sizes; do
    file="$work/$family-$n.lp"
    python3 "$here/gen.py" "$family" "$n" > "$file"
    options=(-silent -n=1)
    if [ "$family" = query ] || [ "$family" = magic_chain ]; then options+=(-brave); fi
    bench_measure /dev/null "$work/err" "$quarn" "${options[@]}" "$file"
    printf "%-10s %9s %9s %9.1f %7s\n" "$family" "$n" "$wall" "$mb" "$status"
  done
done
