#!/bin/bash
# Magic Sets benchmark: reachability from node 1 in graphs of growing size,
# answered bravely with Magic Sets on (the default) and off ("-ODMS-").
# For each run: wall time, peak memory, the number of atoms and rules the
# instantiation derives ("-instantiate", facts of the input not counted) and
# the number of answers.
#
#   bench/magic/run.sh [quick|full]
#
# QUARN names the binary (default: build/quarn of this checkout). Runs with
# Magic Sets off compute the whole transitive closure and grow
# quadratically; "full" goes to 10^5 edges for both, "quick" stops earlier.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" ""

if [ "$mode" = full ]; then
  sizes="10000 30000 100000"
else
  sizes="3000 10000 30000"
fi

printf "%-13s %7s %-5s %9s %9s %10s %8s\n" family edges MS "wall[s]" "peak[MB]" "derived" answers
for family in chains-right chains-left random-left; do
  for n in $sizes; do
    file="$work/$family-$n.dl"
    python3 "$here/gen.py" "$family" "$n" > "$file"
    for ms in on off; do
      opt=""
      [ "$ms" = off ] && opt="-ODMS-"
      bench_measure "$work/answers" /dev/null "$quarn" -silent -brave $opt "$file"
      "$quarn" -silent -brave -instantiate $opt "$file" > "$work/ground" 2>/dev/null || true
      # Everything after the input's facts: derived atoms and ground rules.
      derived=$(awk '/^% EDB facts:/{skip=1; next} /^% /{skip=0; next} !skip && NF' "$work/ground" | wc -l)
      printf "%-13s %7s %-5s %9s %9.1f %10s %8s\n" "$family" "$n" "$ms" "$wall" \
        "$mb" "$derived" "$(wc -l < "$work/answers")"
    done
  done
done
