#!/bin/bash
# Secure planning over domains whose executability laws loop among the
# complements of actions (gen_loops.py): 1 to 3 loops, 3 or 4 free actions,
# plan length 2 or 3, each with odd loops (which the loop test reads under
# every state) and with their even twins (which it need not read). Runs a
# reference binary and this tree's side by side under "-FPsec" and prints
# wall time and peak memory of each, the plans printed and whether the two
# printed the same output (standard output and error; "-" where a run was
# cut off).
#
#   bench/planning/run_loops.sh [quick|full]
#
# REFERENCE names the binary to compare with (required); QUARN this tree's
# (default: build/quarn). TIMEOUT the seconds one run may take (default
# 600; a run cut off shows "timeout"). "quick" leaves out plan length 3
# with three loops or four free actions, where the reference takes minutes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
. "$here/../lib.sh"
bench_setup "${1:-}" 600
bench_need_binary
reference="${REFERENCE:-}"
[ -x "$reference" ] || { echo "set REFERENCE to the binary to compare with" >&2; exit 1; }

printf "%5s %4s %6s %-4s | %9s %8s | %9s %8s | %5s %s\n" loops free length kind \
  "ref[s]" "ref[MB]" "new[s]" "new[MB]" plans output
for length in 2 3; do
  for loops in 1 2 3; do
    for free in 3 4; do
      if [ "$mode" != full ] && [ "$length" = 3 ] && { [ "$loops" = 3 ] || [ "$free" = 4 ]; }; then continue; fi
      for kind in odd even; do
        domain="$work/$loops-$free-$length-$kind.plan"
        python3 "$here/gen_loops.py" "$loops" "$free" "$length" "$kind" "$domain"
        row=()
        cut=""
        for side in ref new; do
          if [ "$side" = ref ]; then binary="$reference"; else binary="$quarn"; fi
          bench_measure "$work/out.$side" "$work/err.$side" "$binary" -silent -FPsec "$domain"
          if [ "$status" = 124 ]; then wall="timeout"; cut=yes; fi
          row+=("$wall" "$(printf %.1f "$mb")")
          plans="$(grep -c '^PLAN' "$work/out.$side" || true)"
          cat "$work/err.$side" >>"$work/out.$side"
        done
        if [ -n "$cut" ]; then same="-"
        elif cmp -s "$work/out.ref" "$work/out.new"; then same=same
        else same=DIFFERENT; fi
        printf "%5s %4s %6s %-4s | %9s %8s | %9s %8s | %5s %s\n" "$loops" "$free" "$length" "$kind" \
          "${row[0]}" "${row[1]}" "${row[2]}" "${row[3]}" "$plans" "$same"
      done
    done
  done
done
