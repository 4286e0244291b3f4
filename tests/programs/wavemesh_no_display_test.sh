#!/usr/bin/env bash
# The built wavemesh on a host with no display: after its 3 s pause it prints
# why graphics could not start, on standard output with CR LF line ends, and
# exits 1. Checked with the display switched off on purpose and with no
# display in the environment at all, each time with arguments that must be
# ignored; at eight times the speed (VGADEMOS_SPEED=8) the pause is an
# eighth as long, and a VGADEMOS_SPEED that is no speed is refused at once.
# A Ctrl+C during the pause ends the run at once with status 130.
#
# Usage: wavemesh_no_display_test.sh PATH_TO_WAVEMESH
set -u
program=$1
. "$(dirname "$0")/../support/program_test.sh"

printf 'Graphics error: Graphics hardware not detected\r\nProgram aborted.\r\n' >"$work/expected"

check_failure_path() {
  local label=$1
  shift
  local start end status
  start=$(now_ms)
  "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  end=$(now_ms)
  [ "$status" -eq 1 ] || fail "$label: exit status $status, expected 1"
  cmp -s "$work/expected" "$work/out" || {
    fail "$label: standard output differs from the expected bytes"
    od -c "$work/out" | head -10
  }
  [ ! -s "$work/err" ] || {
    fail "$label: standard error is not empty"
    head -5 "$work/err"
  }
  [ $((end - start)) -ge "$pause_ms" ] || fail "$label: ended after $((end - start)) ms, before the $pause_ms ms pause"
  [ -z "${before_ms:-}" ] || [ $((end - start)) -lt "$before_ms" ] ||
    fail "$label: ended after $((end - start)) ms, not before $before_ms ms"
  echo "$label: status $status after $((end - start)) ms"
}
pause_ms=3000

check_failure_path "VGADEMOS_DISPLAY=none" env VGADEMOS_DISPLAY=none "$program"
check_failure_path "VGADEMOS_DISPLAY=none with arguments, VGADEMOS_SPEED empty" \
  env VGADEMOS_DISPLAY=none VGADEMOS_SPEED= "$program" -h --help 1 foo
check_failure_path "no DISPLAY, with arguments" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u VGADEMOS_DISPLAY -u SDL_VIDEODRIVER "$program" --window /nonexistent

# At eight times the speed the pause is 375 ms; a speed that is none ends
# the run before it begins, saying so.
pause_ms=375 before_ms=2500 check_failure_path "VGADEMOS_SPEED=8" env VGADEMOS_DISPLAY=none VGADEMOS_SPEED=8 "$program"
for speed in 3 1/16 0.5 8x fast; do
  start=$(now_ms)
  env VGADEMOS_DISPLAY=none VGADEMOS_SPEED="$speed" "$program" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  end=$(now_ms)
  said="wavemesh: VGADEMOS_SPEED is '$speed', not a speed: give 1/8, 1/4, 1/2, 1, 2, 4 or 8"
  [ "$status" -eq 1 ] || fail "VGADEMOS_SPEED=$speed: exit status $status, expected 1"
  [ "$(cat "$work/err")" = "$said" ] || fail "VGADEMOS_SPEED=$speed: standard error is '$(head -c 200 "$work/err")'"
  [ ! -s "$work/out" ] || fail "VGADEMOS_SPEED=$speed: something was printed on standard output"
  [ $((end - start)) -lt 2500 ] || fail "VGADEMOS_SPEED=$speed: ended after $((end - start)) ms, not at once"
done

# Ctrl+C one second into the pause.
start=$(now_ms)
env VGADEMOS_DISPLAY=none "$program" >"$work/out" 2>"$work/err" </dev/null &
pid=$!
sleep 1
kill -INT "$pid"
wait "$pid"
status=$?
end=$(now_ms)
[ "$status" -eq 130 ] || fail "SIGINT in the pause: exit status $status, expected 130"
[ $((end - start)) -lt 2500 ] || fail "SIGINT in the pause: the run went on for $((end - start)) ms"
[ ! -s "$work/out" ] || fail "SIGINT in the pause: something was printed on standard output"
echo "SIGINT in the pause: status $status after $((end - start)) ms"

finish
