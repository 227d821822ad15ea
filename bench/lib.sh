# shellcheck shell=bash disable=SC2034
# The measuring prelude shared by the bench/*/run.sh scripts; sourced, not run.
#
#   here="$(cd "$(dirname "$0")" && pwd)"
#   . "$here/../lib.sh"
#   bench_setup "${1:-}" 60    # mode, binary, time limit, work directory
#   bench_need_binary          # stop with a message when there is no binary
#   bench_measure OUT ERR command...
#
# After bench_setup: $mode is "quick" or what the first argument said;
# $quarn the binary (QUARN, default build/quarn of this tree); $limit the
# seconds one run may take (TIMEOUT, default the second argument; empty: no
# limit); $work a fresh directory removed at exit, after the command named
# in $bench_on_exit, if any (for scripts that start servers).

bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench_on_exit=""

bench_finish() {
  if [ -n "$bench_on_exit" ]; then "$bench_on_exit" || true; fi
  rm -rf "$work"
}

bench_setup() {
  mode="${1:-quick}"
  quarn="${QUARN:-$bench_root/../build/quarn}"
  limit="${TIMEOUT:-${2:-}}"
  work="$(mktemp -d)"
  trap bench_finish EXIT
}

bench_need_binary() {
  [ -x "$quarn" ] || { echo "no binary at $quarn (build it, or set QUARN)" >&2; exit 1; }
}

# Runs the command under /usr/bin/time, and under timeout when $limit is
# set, with standard output to OUT and standard error to ERR ("-": left as
# they are). Sets $status (124: cut off by the limit), $wall (seconds), $kb
# (peak resident memory in KB) and $mb (the same in MB, unrounded).
bench_measure() {
  local out=$1 err=$2
  shift 2
  if [ -n "$limit" ]; then set -- timeout "$limit" "$@"; fi
  set -- /usr/bin/time -f "%e %M" -o "$work/time" "$@"
  status=0
  if [ "$out" = - ] && [ "$err" = - ]; then "$@" || status=$?
  elif [ "$out" = - ]; then "$@" 2>"$err" || status=$?
  elif [ "$err" = - ]; then "$@" >"$out" || status=$?
  else "$@" >"$out" 2>"$err" || status=$?
  fi
  # A command that fails makes time write a line of its own first.
  read -r wall kb < <(tail -1 "$work/time")
  mb="$(echo "$kb / 1024" | bc -l)"
}

# Runs the command (a measuring function that sets $time) unless the
# variable named CUT is set, that is unless an earlier size of the same row
# was cut off by the time limit: then $time is ">limit", $choices "-" and
# OUT is emptied. A run cut off ($time "timeout") sets the variable.
#   bench_unless_cut CUT OUT command...
bench_unless_cut() {
  local cut=$1 out=$2
  shift 2
  if [ -n "${!cut}" ]; then
    time=">limit"; choices=-; : > "$out"
    return
  fi
  "$@"
  if [ "$time" = timeout ]; then printf -v "$cut" 1; fi
}

# After bench_measure of a search run with "-stats" whose standard error
# went to ERR: $time is the wall time, or "timeout" when the run was cut
# off, and $choices its choice points ("-" when none were printed).
bench_search_outcome() {
  if [ "$status" = 124 ]; then
    time=timeout
    choices=-
  else
    time=$wall
    choices="$(grep -m1 '^Choice Points' "$1" | sed 's/.*: *//')" || true
    choices="${choices:--}"
  fi
}
