#!/usr/bin/env bash
# The built wavemesh in a real window, on an X server of its own (Xvfb).
#
#   wavemesh_xvfb_test.sh PATH_TO_WAVEMESH picture
#       A full run: mid-run, the window titled "wavemesh" shows light-green
#       lines (EGA colour 10, (85, 255, 85)) on black and nothing else; the
#       run ends by itself with exit status 0.
#   wavemesh_xvfb_test.sh PATH_TO_WAVEMESH interrupt|terminate
#       Ctrl+C (SIGINT) or SIGTERM in the middle of the animation ends the
#       run at once with exit status 130 or 143.
#
# Needs xvfb-run (xvfb, xauth) and import (imagemagick).
set -u
program=$1
check=$2
. "$(dirname "$0")/../support/program_test.sh"
in_own_x_server "$@"

start=$(now_ms)
"$program" >"$work/out" 2>"$work/err" </dev/null &
pid=$!

case "$check" in
  picture)
    sleep 4.5  # the pause, then about 100 of the 301 frames
    if window_histogram wavemesh "$work/histogram"; then
      # Lines: "count: (r,g,b) ..." with 16-bit components. Sharp scaling
      # blends edges of lines only with black, so every colour is black or a
      # shade of (85, 255, 85): r = b, g = 3 r (give or take rounding).
      read -r black green other < <(sed -E 's/^ *([0-9]+): *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4/' "$work/histogram" |
        awk '{ n = $1; r = int($2 / 257); g = int($3 / 257); b = int($4 / 257)
               if (r == 0 && g == 0 && b == 0) black += n
               else if (r == 85 && g == 255 && b == 85) green += n
               else if (r - b > 1 || b - r > 1 || g - 3 * r > 3 || 3 * r - g > 3) other += n }
             END { print black + 0, green + 0, other + 0 }')
      echo "window pixels: $black black, $green light green, $other of other colours"
      [ "$green" -ge 1000 ] || fail "fewer than 1000 light-green pixels"
      [ "$black" -gt $((green * 5)) ] || fail "the background is not black"
      [ "$other" -eq 0 ] || fail "colours other than black and light green"
    else
      fail "no window called wavemesh"
    fi
    wait "$pid"
    status=$?
    end=$(now_ms)
    echo "exit status $status after $((end - start)) ms"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    ;;
  interrupt|terminate)
    if [ "$check" = interrupt ]; then signal=INT expected=130; else signal=TERM expected=143; fi
    sleep 5
    kill -0 "$pid" 2>/dev/null || fail "the run ended before it was interrupted"
    kill -"$signal" "$pid"
    signalled=$(now_ms)
    wait "$pid"
    status=$?
    end=$(now_ms)
    echo "exit status $status, $((end - signalled)) ms after SIG$signal"
    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
    [ $((end - signalled)) -lt 1000 ] || fail "the run went on for $((end - signalled)) ms after SIG$signal"
    ;;
  *)
    fail "unknown check '$check'"
    ;;
esac

[ ! -s "$work/out" ] || fail "something was printed on standard output"
if [ -s "$work/err" ]; then
  echo "standard error:"
  head -5 "$work/err"
fi
finish
