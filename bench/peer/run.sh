#!/bin/bash
# Side-by-side benchmark: the same generated instances run by QUARN and, when
# it is installed, by the peer solver (clingo and gringo, from Debian's
# "gringo" package), in one run on one machine. Prints wall time and peak
# memory of both and their ratio.
#
#   bench/peer/run.sh [quick|full]
#
# Search rows ask for the first answer set; grounding rows only instantiate
# (QUARN: "-instantiate", the peer: gringo), output to /dev/null.
# QUARN names the binary (default: build/quarn of this tree); TIMEOUT the
# seconds one run may take (default 120; a run cut off shows "timeout").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 120
bench_need_binary
have_peer=0
command -v clingo >/dev/null && command -v gringo >/dev/null && have_peer=1

if [ "$mode" = full ]; then
  rows="search:colour:1000 search:colour:3000 search:colour:10000 search:colour:30000
        search:hamilton:100 search:hamilton:300 search:hamilton:600
        search:queens:20 search:queens:24 search:qbf:40
        ground:colour:100000 ground:tc:3000"
else
  rows="search:colour:1000 search:colour:3000 search:hamilton:100 search:hamilton:300
        search:queens:12 search:qbf:20 ground:colour:20000 ground:tc:1000"
fi

# Runs a command under the time limit; prints "wall peakMB answer" where
# answer is the number of answer-set lines (search) or "-" (grounding).
measure() {
  local kind=$1; shift
  bench_measure "$work/out" "$work/err" "$@"
  if [ "$status" = 124 ]; then echo "timeout - -"; return; fi
  local answer=-
  if [ "$kind" = search ]; then
    answer="$(grep -c -E '^\{|^Answer' "$work/out" || true)"
  fi
  printf "%s %.1f %s\n" "$wall" "$mb" "$answer"
}

printf "%-7s %-9s %7s | %8s %9s %4s | %8s %9s %4s | %6s %6s\n" kind family size \
  "q[s]" "q[MB]" "ans" "peer[s]" "peer[MB]" "ans" "t-rat" "m-rat"
for row in $rows; do
  IFS=: read -r kind family n <<< "$row"
  python3 "$here/gen.py" "$family" "$n" quarn > "$work/q.lp"
  python3 "$here/gen.py" "$family" "$n" peer > "$work/p.lp"
  if [ "$kind" = search ]; then
    read -r qw qm qa < <(measure search "$quarn" -silent -n=1 "$work/q.lp")
  else
    read -r qw qm qa < <(measure ground "$quarn" -silent -instantiate "$work/q.lp")
  fi
  pw=- pm=- pa=- tr=- mr=-
  if [ "$have_peer" = 1 ]; then
    if [ "$kind" = search ]; then
      read -r pw pm pa < <(measure search clingo -n 1 "$work/p.lp")
    else
      read -r pw pm pa < <(measure ground gringo "$work/p.lp")
    fi
    if [ "$qw" != timeout ] && [ "$pw" != timeout ]; then
      tr="$(echo "scale=1; $qw / ($pw + 0.005)" | bc -l)"
      mr="$(echo "scale=1; $qm / ($pm + 0.05)" | bc -l)"
    fi
  fi
  printf "%-7s %-9s %7s | %8s %9s %4s | %8s %9s %4s | %6s %6s\n" "$kind" "$family" "$n" \
    "$qw" "$qm" "$qa" "$pw" "$pm" "$pa" "$tr" "$mr"
done
