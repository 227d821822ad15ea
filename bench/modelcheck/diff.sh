#!/bin/bash
# Differential run of two binaries over generated instances with head
# cycles and the golden model check cases: stdout and "-stats++" (timer
# lines masked) must be identical under every option set.
#
#   BEFORE=REFERENCE bench/modelcheck/diff.sh [SEEDS]
#
# BEFORE names the reference binary (required), QUARN the binary under test
# (default build/quarn of this tree).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
usage="usage: BEFORE=REFERENCE [QUARN=CANDIDATE] $0 [SEEDS]"
seeds="${1:-20}"
before="${BEFORE:-}"
quarn="${QUARN:-$here/../../build/quarn}"
if [ -z "$before" ]; then
  echo "$usage" >&2
  echo "BEFORE must name the reference binary" >&2
  exit 2
fi
for binary in "$before" "$quarn"; do
  [ -x "$binary" ] || { echo "$usage" >&2; echo "no executable binary at $binary" >&2; exit 2; }
done
case $seeds in ''|*[!0-9]*) echo "$usage" >&2; echo "SEEDS must be a number" >&2; exit 2 ;; esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mask() { sed -E 's/[0-9]+\.[0-9]+(e-?[0-9]+)?s?$/<t>/; s/: [0-9.e-]+s$/: <t>/'; }
options=("-n=1" "-n=0" "-n=0 -OH-" "-n=0 -OMm=1" "-n=0 -OMm=5" "-n=0 -OMm=9" "-n=0 -OPf-" "-n=0 --noGUS"
         "-n=0 --pospts" "-n=0 --negpts" "-wf" "-n=0 -costbound=1,1" "-brave" "-cautious")
runs=0 diffs=0
compare() {
  local file=$1; shift
  # The queries of -brave and -cautious: the first atom of the file.
  { cat "$file"; grep -oE '^[a-z][a-z0-9_]*(\([^)]*\))?' "$file" | head -1 | sed 's/$/?/'; } >"$work/query.lp"
  for opt in "${options[@]}"; do
    local input=$file
    case $opt in -brave|-cautious) input=$work/query.lp ;; esac
    # shellcheck disable=SC2086
    timeout 60 "$before" -stats++ $opt "$input" >"$work/b.out" 2>"$work/b.err"; local sb=$?
    # shellcheck disable=SC2086
    timeout 60 "$quarn" -stats++ $opt "$input" >"$work/q.out" 2>"$work/q.err"; local sq=$?
    runs=$((runs + 1))
    if [ "$sb" != "$sq" ] || ! cmp -s "$work/b.out" "$work/q.out" ||
       ! cmp -s <(mask <"$work/b.err") <(mask <"$work/q.err"); then
      diffs=$((diffs + 1))
      echo "DIFFERENT: $file $opt (status $sb / $sq)"
      cp "$file" "$work/../modelcheck-diff-$diffs.lp" 2>/dev/null || true
    fi
  done
}

for seed in $(seq 1 "$seeds"); do
  for spec in "random 8" "random 12" "random 16" "random 24" "qbf 6" "qbf 10" "companies 8" "companies 14"; do
    read -r family size <<<"$spec"
    python3 "$here/gen.py" "$family" "$size" "$seed" >"$work/i.lp"
    compare "$work/i.lp"
  done
done
# (qbf 20 of the peer benchmark has a million answer sets: too many for -n=0.)
for n in 8 10 12; do
  python3 "$here/../peer/gen.py" qbf "$n" quarn >"$work/p.lp"
  compare "$work/p.lp"
done
for case in "$here"/../../tests/regress/modelcheck/* "$here"/../../tests/regress/recorded/qbf-*; do
  for lp in "$case"/*.lp "$case"/*.dl; do [ -f "$lp" ] && compare "$lp"; done
done
echo "runs: $runs, differences: $diffs"
[ "$diffs" = 0 ]
