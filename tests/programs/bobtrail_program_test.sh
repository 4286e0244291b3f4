#!/usr/bin/env bash
# The built bobtrail as a user runs it.
#
#   bobtrail_program_test.sh PATH_TO_BOBTRAIL no-display
#       With the display switched off on purpose, and with no display in the
#       environment at all: one line on standard error saying why the
#       graphics display could not start, nothing on standard output, exit
#       status 1, at once.
#   bobtrail_program_test.sh PATH_TO_BOBTRAIL window
#       A full run in a real window on an X server of its own (Xvfb): mid-run
#       the window titled "bobtrail" shows the blue-to-white trail on black
#       and nothing else, and the run ends by itself with exit status 0.
#
# Needs xvfb-run (xvfb, xauth) and import (imagemagick) for the window check.
set -u
program=$1
check=$2
. "$(dirname "$0")/../support/program_test.sh"
[ "$check" != window ] || in_own_x_server "$@"

prefix="bobtrail: cannot start the graphics display: "

# Runs the program with the given environment changes; expects exactly one
# line on standard error that starts with the prefix and ends in `reason`
# (any reason when empty).
check_no_display() {
  local label=$1 reason=$2
  shift 2
  local start end status lines
  start=$(now_ms)
  env "$@" "$program" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  end=$(now_ms)
  echo "$label: status $status after $((end - start)) ms: $(head -c 300 "$work/err")"
  [ "$status" -eq 1 ] || fail "$label: exit status $status, expected 1"
  [ ! -s "$work/out" ] || fail "$label: something was printed on standard output"
  lines=$(wc -l <"$work/err")
  [ "$lines" -eq 1 ] || fail "$label: $lines lines on standard error, expected 1"
  [ "$(tail -c 1 "$work/err" | od -An -c | tr -d ' ')" = '\n' ] || fail "$label: the line does not end in a line feed"
  case "$(cat "$work/err")" in
    "$prefix"?*) ;;
    *) fail "$label: the line does not start with '$prefix'" ;;
  esac
  if [ -n "$reason" ] && [ "$(cat "$work/err")" != "$prefix$reason" ]; then
    fail "$label: expected '$prefix$reason'"
  fi
  [ $((end - start)) -lt 2000 ] || fail "$label: took $((end - start)) ms"
}

# Writes the colour counts of the window called "bobtrail" to $work/counts
# as "black blue white other total", retrying while the window is not up yet.
# Lines of the histogram read "count: (r,g,b) ..." with 16-bit components.
# Every palette entry has red = green and blue at least as high, and the
# scaling only blends such colours, so every pixel is black or of that kind
# (give or take rounding). Trails brighten from blue towards white where
# they cross.
window_counts() {
  window_histogram bobtrail "$work/histogram" || return 1
  sed -E 's/^ *([0-9]+): *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4/' "$work/histogram" |
    awk '{ n = $1; r = int($2 / 257); g = int($3 / 257); b = int($4 / 257)
           if (r == 0 && g == 0 && b == 0) black += n
           else if (r - g > 2 || g - r > 2 || r - b > 2) other += n
           else if (r > 200 && b > 200) white += n
           else if (b > 60 && b - r > 60) blue += n
           total += n }
         END { print black + 0, blue + 0, white + 0, other + 0, total + 0 }' >"$work/counts"
}

# Checks one screenshot taken `when`; sets `white` to its near-white count.
check_picture() {
  local when=$1 black blue other total
  white=0
  if ! window_counts; then
    fail "$when: no window called bobtrail"
    return
  fi
  read -r black blue white other total <"$work/counts"
  echo "$when: window pixels: $black black, $blue blue, $white near white, $other of other colours"
  [ "$blue" -ge 5000 ] || fail "$when: fewer than 5000 blue pixels"
  [ $((black * 10)) -ge $((total * 4)) ] || fail "$when: the background is not black"
  [ "$other" -eq 0 ] || fail "$when: colours that are not on the palette ramp"
}

case "$check" in
  no-display)
    check_no_display "VGADEMOS_DISPLAY=none" "VGADEMOS_DISPLAY=none" VGADEMOS_DISPLAY=none
    check_no_display "no display in the environment" "" \
      -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u VGADEMOS_DISPLAY -u SDL_VIDEODRIVER
    ;;
  window)
    start=$(now_ms)
    "$program" >"$work/out" 2>"$work/err" </dev/null &
    pid=$!
    # The greeting is up at once and the trail spans the wide figure. Later
    # the figure shrinks and its crossings turn white: look once a second
    # from 9 s on until a screenshot shows that, while the run lasts.
    sleep 5
    check_picture "after 5 s"
    sleep 4
    most_white=0
    for second in 9 10 11 12 13 14 15 16 17 18 19 20; do
      kill -0 "$pid" 2>/dev/null || break
      check_picture "after $second s"
      [ "$white" -le "$most_white" ] || most_white=$white
      [ "$most_white" -lt 1000 ] || break
      sleep 1
    done
    [ "$most_white" -ge 1000 ] || fail "no screenshot showed 1000 near-white pixels"
    wait "$pid"
    status=$?
    end=$(now_ms)
    echo "exit status $status after $((end - start)) ms"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    [ ! -s "$work/out" ] || fail "something was printed on standard output"
    if [ -s "$work/err" ]; then
      echo "standard error:"
      head -5 "$work/err"
    fi
    ;;
  *)
    fail "unknown check '$check'"
    ;;
esac

finish
