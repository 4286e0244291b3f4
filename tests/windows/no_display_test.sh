#!/usr/bin/env bash
# The Windows programs under Wine with the display switched off on purpose
# (VGADEMOS_DISPLAY=none), and wavemesh with no desktop at all: the failure
# path as on Linux, to the byte.
# wavemesh waits out its 3 s pause, then prints its two lines, each ended
# with CR LF (once: standard output is binary), on standard output and
# nothing on standard error, and exits 1; bobtrail prints one line on
# standard error, nothing on standard output, and exits 1. Ctrl+C in the
# pause ends wavemesh at once with 130.
#
# Usage: no_display_test.sh WAVEMESH.exe BOBTRAIL.exe
set -u
wavemesh=$1
bobtrail=$2
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
. "$(dirname "$0")/../support/program_test.sh"

printf 'Graphics error: Graphics hardware not detected\r\nProgram aborted.\r\n' >"$work/wavemesh.out"
: >"$work/wavemesh.err"
: >"$work/bobtrail.out"
printf 'bobtrail: cannot start the graphics display: VGADEMOS_DISPLAY=none\n' >"$work/bobtrail.err"

for name in wavemesh bobtrail; do
  exe=${!name}
  start=$(now_ms)
  VGADEMOS_DISPLAY=none "$wine_run" "$exe" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  end=$(now_ms)
  echo "$name: status $status after $((end - start)) ms"
  [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1"
  for stream in out err; do
    cmp -s "$work/$name.$stream" "$work/$stream" || {
      fail "$name: standard $stream differs from the bytes the Linux program writes"
      od -c "$work/$stream" | head -8
    }
  done
done
# With no desktop at all (no X server for Wine), wavemesh's window cannot be
# made: the same failure path, the same bytes.
env -u DISPLAY -u WAYLAND_DISPLAY "$wine_run" "$wavemesh" >"$work/out" 2>"$work/err" </dev/null
status=$?
echo "wavemesh with no desktop: status $status"
[ "$status" -eq 1 ] || fail "wavemesh with no desktop: exit status $status, expected 1"
cmp -s "$work/wavemesh.out" "$work/out" || fail "wavemesh with no desktop: standard output differs"
[ ! -s "$work/err" ] || fail "wavemesh with no desktop: standard error is not empty"
# Ctrl+C one second into the pause (Wine hands SIGINT to the program as the
# console's CTRL_C_EVENT): the sleep wakes at once and the run ends with 130,
# having printed nothing.
VGADEMOS_DISPLAY=none "$wine_run" "$wavemesh" >"$work/out" 2>"$work/err" </dev/null &
pid=$!
sleep 1
kill -INT "$pid"
pressed=$(now_ms)
wait "$pid"
status=$?
end=$(now_ms)
echo "wavemesh, Ctrl+C in the pause: status $status, $((end - pressed)) ms after it"
[ "$status" -eq 130 ] || fail "Ctrl+C in the pause: exit status $status, expected 130"
[ $((end - pressed)) -lt 1000 ] || fail "Ctrl+C in the pause: the run went on for $((end - pressed)) ms"
[ ! -s "$work/out" ] || fail "Ctrl+C in the pause: something was printed on standard output"
finish
