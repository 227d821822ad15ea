#!/bin/bash
# Cost per propagation step on the constraint-heavy rows of the peer
# benchmark: instructions and simulated first-level data-cache misses
# (valgrind's cachegrind; the machine's own counters are often not
# available) and wall time, of one binary or of two side by side.
#
#   cost.sh [ROWS...]            rows as FAMILY:SIZE (default: the six below)
#
# QUARN names the binary (default build/quarn of this tree), BEFORE a second
# one to compare with. Every run is "-silent -n=1"; -stats++ of the two
# binaries (timer lines masked) must agree, else the row says so.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../lib.sh"
bench_setup quick
bench_need_binary
rows="${*:-queens:18 queens:20 colour:3000 colour:10000 hamilton:100 hamilton:300}"

# "instructions D1-read-misses D1-write-misses wall"
cost() {
  local bin=$1 file=$2
  local start end
  start=$(date +%s.%N)
  "$bin" -silent -n=1 "$file" > /dev/null
  end=$(date +%s.%N)
  valgrind --tool=cachegrind --cache-sim=yes --cachegrind-out-file=/dev/null "$bin" -silent -n=1 "$file" \
    > /dev/null 2> "$work/cg"
  local ir d1
  ir=$(sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' "$work/cg" | tr -d ,)
  d1=$(sed -n 's/.*D1 *misses: *\([0-9,]*\) *( *\([0-9,]*\) rd *+ *\([0-9,]*\) wr).*/\2 \3/p' "$work/cg" | tr -d ,)
  printf "%s %s %.2f" "$ir" "$d1" "$(echo "$end - $start" | bc -l)"
}

stats() { "$1" -silent -n=1 -stats++ "$2" 2>&1 | sed -E 's/[0-9]+\.[0-9]+$/T/'; }

printf "%-9s %6s | %14s %11s %11s %6s" family size "instr" "D1 rd miss" "D1 wr miss" "wall"
[ -n "${BEFORE:-}" ] && printf " | %14s %11s %11s %6s | same" "instr before" "rd before" "wr before" "wall"
echo
for row in $rows; do
  IFS=: read -r family n <<< "$row"
  python3 "$here/../peer/gen.py" "$family" "$n" quarn > "$work/p.lp"
  read -r ir rd wr wall <<< "$(cost "$quarn" "$work/p.lp")"
  printf "%-9s %6s | %14s %11s %11s %6s" "$family" "$n" "$ir" "$rd" "$wr" "$wall"
  if [ -n "${BEFORE:-}" ]; then
    read -r bir brd bwr bwall <<< "$(cost "$BEFORE" "$work/p.lp")"
    same=yes
    cmp -s <(stats "$quarn" "$work/p.lp") <(stats "$BEFORE" "$work/p.lp") || same=NO
    printf " | %14s %11s %11s %6s | %s" "$bir" "$brd" "$bwr" "$bwall" "$same"
  fi
  echo
done
