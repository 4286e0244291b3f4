#!/usr/bin/env bash
# The player in a real window: a demo on an X server of its own (Xvfb) with
# a window manager (openbox), keys typed through XTEST. Each row of the
# table is a key sequence typed while paused; the picture then on screen,
# saved with F12, must be the very picture the capture tool records at that
# moment, pixel for pixel. Then the on-screen display over the window, and
# speed and loop at 8 x.
#
#   window_player_test.sh PROGRAM VGACAP
#
# The window notes on standard error (VGADEMOS_SCREEN_LOG=1) the retrace
# of each picture it shows; the capture tool's video gives the retrace of
# each of its pictures (its timestamps, from the first picture's).
#
# Needs xvfb-run, openbox, xdotool, ImageMagick and ffprobe.
set -u
program=$(realpath "$1")
vgacap=$(realpath "$2")
name=$(basename "$program")

. "$(dirname "$0")/../support/program_test.sh"
in_own_x_server "$@"

# What the capture tool records: one PNG per picture, and their times.
mkdir "$work/frames" "$work/shots"
"$vgacap" "$name" --png-dir "$work/frames" --video "$work/frames/run.mkv" >/dev/null 2>&1 ||
  { fail "vgacap $name did not record"; finish; }
ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 "$work/frames/run.mkv" >"$work/pts"
# frame_of_retrace R: the capture's picture on screen at retrace R (the
# newest at or before it), given that its first picture is at retrace
# $first_retrace; "black" before the first.
frame_of_retrace() {
  awk -v r="$1" -v first="$first_retrace" 'BEGIN { found = "black" }
    { k = first + int($1 * 1007 / 14.368 + 0.5); if (k <= r) found = sprintf("frame-%05d.png", NR) }
    END { print found }' "$work/pts"
}
signature() { identify -format '%#' "$1" 2>/dev/null; }

start_window_manager

cd "$work/shots" || exit 1
env VGADEMOS_SCREEN_LOG=1 "$program" >"$work/out" 2>"$work/err" </dev/null &
pid=$!
wid=$(find_window "$name" 10 --all --pid "$pid")
[ -n "$wid" ] || { fail "no window called $name"; finish; }
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
# The first picture, at 1 x: the first retrace the window shows.
for _ in $(seq 200); do
  grep -q '^screen: present' "$work/err" && break
  sleep 0.05
done
first_retrace=$(awk '$2 == "present" { print $3; exit }' "$work/err")
[ -n "$first_retrace" ] || { fail "the window showed no picture"; finish; }
xdotool key space
sleep 0.2

# shown: what the window shows now, by its log: "black" or the retrace.
shown() {
  awk '$2 == "present" { s = $3 } $2 == "black" { s = "black" } END { print s }' "$work/err"
}
shots=0
last_retrace=$((first_retrace + $(awk 'END { print int($1 * 1007 / 14.368 + 0.5) }' "$work/pts")))
# check EXPECT KEYS...: types the keys (paused, the picture settles), checks
# that the window shows what EXPECT says, relative to what it showed
# before (-N / +N retraces, the last picture, one it did not show before,
# the start: black or the first picture), saves it with F12 and compares it
# with the capture's picture at that retrace.
check() {
  local expect=$1 before now want shot
  shift
  local keys="$*" then
  then=$(shown)
  xdotool key --delay 100 "$@"
  sleep 0.4
  now=$(shown)
  case "$expect" in
  last) [ "$now" = "$last_retrace" ] ;;
  start) [ "$now" = black ] || [ "$now" = "$first_retrace" ] ;;
  new) [ "$now" != "$then" ] ;;
  [-+]*) [ "$then" != black ] && [ "$now" = $((then $expect)) ] ;;
  esac || fail "$keys: the window went from $then to $now, not $expect"
  before=$(grep -c saved "$work/err")
  xdotool key F12
  for _ in $(seq 100); do
    [ "$(grep -c saved "$work/err")" -gt "$before" ] && break
    sleep 0.05
  done
  shot=$(sed -n "s/^$name: screenshot saved to '\(.*\)'$/\1/p" "$work/err" | tail -1)
  shots=$((shots + 1))
  if [ "$now" = black ]; then want=black; else want=$(frame_of_retrace "$now"); fi
  echo "$keys: the window shows $([ "$now" = black ] && echo black || echo "retrace $now"), the capture's $want"
  if [ -z "$shot" ] || [ "$(grep -c saved "$work/err")" -ne "$shots" ]; then
    fail "$keys: no screenshot saved"
  elif [ "$want" = black ]; then
    [ "$(convert "$shot" -format %c histogram:info:- | grep -c .)" = 1 ] &&
      convert "$shot" -format %c histogram:info:- | grep -q '(0,0,0)' ||
      fail "$keys: the screenshot is not all black"
  elif [ "$(signature "$shot")" != "$(signature "$work/frames/$want")" ]; then
    fail "$keys: the screenshot is not the capture's $want"
  fi
}

# Each row: keys typed while paused. Seeks (to a percentage, by seconds,
# to the ends) forwards and backwards, and steps both ways.
rows=(
  "new 5"
  "new Left"
  "last End"
  "-1 comma"
  "-3 comma comma comma"
  "+1 period"
  "start Home"
  "new 7"
  "-70 shift+Left"
  "+71 shift+Right period"
  "new j"
  "last 9 l"
)
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086 # a row is several words
  check $row
done
[ "$(shown)" != "" ] || fail "the window logged nothing"

# The on-screen display while paused: its bar's colours in the window's
# lower band, none of them in any screenshot.
import -window "$wid" "$work/window.png" 2>/dev/null
height=$(identify -format %h "$work/window.png")
bar=$(convert "$work/window.png" -crop "x$((height / 10))+0+$((height - height / 10))" -format %c histogram:info:- |
  awk '/\(120,200,255\)|\(90,90,100\)/ { n += $1 } END { print n + 0 }')
echo "the on-screen display's bar: $bar pixels in the window's lowest tenth"
[ "$bar" -gt 500 ] || fail "no on-screen display over the window's lower edge while paused"
for shot in "$work"/shots/*.png; do
  convert "$shot" -format %c histogram:info:- | grep -Eq '\((120,200,255|90,90,100|240,240,240)\)' &&
    fail "$(basename "$shot") holds the on-screen display's colours"
done

# 8 x and loop: from the start, the run passes its end and starts again
# (the retraces shown go back down), then q ends it with status 130.
xdotool key Home r bracketright bracketright bracketright space
looped=0
for _ in $(seq 100); do
  sleep 0.1
  looped=$(awk '$2 == "present" { if ($3 < last && started) n++; last = $3 } $2 == "command" { started = 1 } END { print n + 0 }' "$work/err")
  [ "$looped" -ge 2 ] && break
done
echo "at 8 x with loop on: $looped restarts seen"
[ "$looped" -ge 2 ] || fail "no loop at 8 x"
xdotool key q
wait "$pid"
status=$?
echo "q: status $status"
[ "$status" -eq 130 ] || fail "q: status $status, expected 130"
finish
