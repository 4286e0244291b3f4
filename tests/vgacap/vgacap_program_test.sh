#!/usr/bin/env bash
# The built vgacap as a user runs it: Ctrl+C and SIGTERM during a run leave
# no file behind and end with 130 and 143; the progress line appears on a
# terminal only; bad command lines give status 2 from the real binary.
#
# Usage: vgacap_program_test.sh PATH_TO_VGACAP
set -u
vgacap=$1
. "$(dirname "$0")/../support/program_test.sh"

# A run on the real clock lasts about 15 s; it is stopped after one.
check_signal() {
  local signal=$1 expected=$2
  local dir="$work/$signal"
  mkdir -p "$dir/frames"
  "$vgacap" bobtrail --realtime --gif "$dir/run.gif" --final "$dir/final.png" --trace "$dir/run.trace" \
    --png-dir "$dir/frames" 2>"$dir/err" </dev/null &
  local pid=$!
  sleep 1
  kill "-$signal" "$pid"
  wait "$pid"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$signal: exit status $status, expected $expected"
  grep -q "interrupted; nothing written" "$dir/err" || fail "$signal: no message: $(cat "$dir/err")"
  local left
  left=$(cd "$dir" && find . -mindepth 1 ! -name err ! -name frames)
  [ -z "$left" ] || fail "$signal: files left behind: $left"
}
check_signal INT 130
check_signal TERM 143

# Progress on a terminal (script gives the run one), silence elsewhere.
script -qec "'$vgacap' bobtrail --final '$work/tty.png'" /dev/null >"$work/tty.out" 2>&1
grep -q "vgacap: bobtrail: .* s shown, .* pictures" "$work/tty.out" || fail "no progress line on a terminal"
"$vgacap" bobtrail --final "$work/pipe.png" 2>"$work/pipe.err" | cat
[ ! -s "$work/pipe.err" ] || fail "standard error not silent without a terminal: $(cat "$work/pipe.err")"

"$vgacap" >/dev/null 2>"$work/usage.err"
status=$?
[ "$status" -eq 2 ] || fail "no arguments: exit status $status, expected 2"
grep -q "^usage: vgacap PROGRAM" "$work/usage.err" || fail "no usage on standard error"

finish
