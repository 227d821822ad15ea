#!/bin/bash
# Cost of printing: the instructions spent in printing the answer set (or
# the SQL front-end's rows) per printed atom (the items between ", ") or
# row, counted by callgrind (deterministic, unlike times on a shared
# machine), on the data sets of gen.py, run as run.sh runs QUARN. With
# OLD and NEW set, both binaries run on the same data and their outputs
# are compared.
#
#   bench/database/print_cost.sh [LEVELS] [WORKLOADS]
#
# LEVELS: comma-separated, from tiny,small,medium,large (default small);
# WORKLOADS: from b,c,d,tc,sg (default b,sg,tc,c). QUARN names the binary
# (default build/quarn of this checkout); OLD and NEW, when set, replace it
# by two binaries printed side by side.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "" ""
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
levels="${1:-small}"
workloads="${2:-b,sg,tc,c}"
if [ -n "${OLD:-}" ] && [ -n "${NEW:-}" ]; then binaries=("$OLD" "$NEW"); else bench_need_binary; binaries=("$quarn"); fi

python3 "$here/gen.py" "$work/data" --levels "$levels" --workloads "$workloads" > "$work/sets"

printf '%-14s %10s' "data set" "printed"
for b in "${binaries[@]}"; do printf ' %22s' "instr/item $(basename "$b")"; done
echo
while read -r dir; do
  args=() files=("$dir/facts.dl")
  mapfile -t args < "$dir/quarn.args"
  [ -f "$dir/rules.dl" ] && files+=("$dir/rules.dl")
  [ -f "$dir/query.sql" ] && files+=("$dir/query.sql")
  row="" first=""
  for b in "${binaries[@]}"; do
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" \
      --toggle-collect='quarn::printModel*' --toggle-collect='quarn::printSQLResult*' \
      "$b" -silent "${args[@]}" "${files[@]}" > "$work/out" 2>/dev/null
    instr=$(callgrind_annotate "$work/cg" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    # An answer set is one line of atoms; SQL rows are lines.
    if [ "$(head -c 1 "$work/out")" = "{" ]; then items=$(($(grep -o ', ' "$work/out" | wc -l) + 1))
    else items=$(wc -l < "$work/out"); fi
    if [ -z "$first" ]; then first="$work/out.first"; cp "$work/out" "$first"
    elif ! cmp -s "$first" "$work/out"; then row="$row (outputs differ)"; fi
    row="$row $(printf ' %22s' "$(echo "$instr / $items" | bc)")"
  done
  printf '%-14s %10s%s\n' "$(basename "$dir")" "$items" "$row"
done < "$work/sets"
