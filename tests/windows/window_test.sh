#!/usr/bin/env bash
# The Windows programs in a real window: under Wine, on an X server of their
# own (Xvfb, 1280 x 1024) with a window manager (openbox), as on a desktop.
#
#   window_test.sh PROGRAM.exe RUN_LENGTH.exe picture
#       A whole run: the window appears at once, at 4:3; wavemesh's is
#       black through its opening pause (below the on-screen display's band
#       along the lower edge) and then shows light-green lines (colour 10,
#       (85, 255, 85)) on black and nothing else; bobtrail's shows the blue
#       trail on black. The run ends by itself with exit status 0, and
#       lasts, from the window's appearing to the process's end, no less
#       than the ideal length (RUN_LENGTH.exe) would allow: the figure, how
#       much longer, is printed.
#   window_test.sh PROGRAM.exe RUN_LENGTH.exe keys
#       f makes the window cover the monitor without borders, f again gives
#       the window back its place; Space pauses and resumes (the title says
#       so); Esc then ends the run at once with 130.
#   window_test.sh PROGRAM.exe RUN_LENGTH.exe screenshot
#       F12 and s mid-run save two PNGs into VGADEMOS_SCREENSHOT_DIR, named
#       PROGRAM-YYYYMMDD-HHMMSS-N.png: the machine's own 640 x 350 picture,
#       without the on-screen display that the keys brought up, each said on
#       standard error; no temporary file left.
#   window_test.sh PROGRAM.exe RUN_LENGTH.exe close
#       Closing the window ends the run at once with 130.
#
# Needs xvfb-run, openbox, xdotool, xprop, xwininfo, ImageMagick and Wine.
set -u
program=$1
run_length=$2
check=$3
name=$(basename "$program" .exe)
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
. "$(dirname "$0")/../support/program_test.sh"
in_own_x_server "$@"

# This test's Wine server ends with it (the tests run one at a time).
on_exit "WINEDEBUG=-all wineserver -k 2>/dev/null"
start_window_manager

# When each window appeared: the window manager's list of windows grew.
stdbuf -oL xprop -root -spy _NET_CLIENT_LIST 2>/dev/null | while read -r line; do echo "$(now_ms) $line"; done >"$work/clients" &
on_exit "kill $! 2>/dev/null"
# The time the run's window appeared: the first time the list grew after
# the program started.
shown_ms() {
  local t line ids before=-1
  while read -r t line; do
    ids=$(tr -cd , <<<"$line" | wc -c)
    if [ "$t" -ge "$start_ms" ] && [ "$before" -ge 0 ] && [ "$ids" -gt "$before" ]; then
      echo "$t"
      return
    fi
    before=$ids
  done <"$work/clients"
  echo 0
}

# Starts the program in the background (pid in $pid) and waits for its
# window (id in $wid), shown and focused.
start() {
  start_ms=$(now_ms)
  "$wine_run" "$program" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  wid=$(find_window "$name" 20 --onlyvisible)
  if [ -z "$wid" ]; then
    fail "no window called $name"
    return 1
  fi
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  for _ in $(seq 60); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && break
    sleep 0.05
  done
  sleep 0.3  # Wine takes the focus in as its own event, after the server's
}
# Waits for the run to end; sets $status and $end_ms.
wait_end() {
  wait "$pid"
  status=$?
  end_ms=$(now_ms)
}
# "X Y W H" of the window's picture area on the screen.
geometry() { window_geometry "$wid"; }
# Waits up to 3 s for the geometry to match the pattern $1; prints it.
wait_geometry() {
  local want=$1 now
  for _ in $(seq 60); do
    now=$(geometry)
    [[ $now == $want ]] && break
    sleep 0.05
  done
  echo "$now"
}
# The colour counts of the window, top `percent` of its height, as lines
# "count r g b" with 8-bit components.
colours() {
  local percent=$1
  timeout 10 import -window "$wid" "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -gravity North -crop "100%x$percent%+0+0" +repage -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4/' |
    awk '{ print $1, int($2 + 0.5), int($3 + 0.5), int($4 + 0.5) }'
}

case "$check" in
picture)
  ideal_ns=$("$wine_run" "$run_length" "$name" | tr -d '\r') || fail "no ideal length from $run_length"
  start || finish
  read -r _ _ w h <<<"$(geometry)"
  echo "window: $w x $h"
  # 4:3 to the pixel: the width is the height's 4/3, rounded down.
  [ "$w" -eq $((h * 4 / 3)) ] || fail "the window is $w x $h, not 4:3"
  if [ "$name" = wavemesh ]; then
    # In the pause: black above the on-screen display's band.
    sleep 1
    colours 80 >"$work/pause" || fail "no screenshot in the pause"
    read -r black other < <(awk '{ if ($2 + $3 + $4 == 0) black += $1; else other += $1 }
                                 END { print black + 0, other + 0 }' "$work/pause")
    echo "in the pause: $black black pixels, $other others"
    [ "$other" -eq 0 ] && [ "$black" -gt 0 ] || fail "the window is not black in the pause"
    sleep 3.5
    # Sharp scaling blends a line's edges only with black: every colour is
    # black or a shade of (85, 255, 85), r = b, g = 3 r, give or take rounding.
    colours 100 >"$work/mesh" || fail "no screenshot of the mesh"
    cp "$work/shot.png" "${VGADEMOS_WINDOWS_SHOTS:-$work}/wavemesh-window.png" 2>/dev/null
    read -r black green other < <(awk '{ n = $1; r = $2; g = $3; b = $4
        if (r == 0 && g == 0 && b == 0) black += n
        else if (r == 85 && g == 255 && b == 85) green += n
        else if (r - b > 1 || b - r > 1 || g - 3 * r > 3 || 3 * r - g > 3) other += n }
      END { print black + 0, green + 0, other + 0 }' "$work/mesh")
    echo "mid-run: $black black, $green light green, $other of other colours"
    [ "$green" -ge 1000 ] || fail "fewer than 1000 light-green pixels"
    [ "$black" -gt $((green * 5)) ] || fail "the background is not black"
    [ "$other" -eq 0 ] || fail "colours other than black and light green"
  else
    sleep 6
    # Every colour of the ramp has red = green and blue at least as high.
    colours 100 >"$work/trail" || fail "no screenshot of the trail"
    cp "$work/shot.png" "${VGADEMOS_WINDOWS_SHOTS:-$work}/bobtrail-window.png" 2>/dev/null
    read -r black blue other total < <(awk '{ n = $1; r = $2; g = $3; b = $4
        if (r == 0 && g == 0 && b == 0) black += n
        else if (r - g > 2 || g - r > 2 || r - b > 2) other += n
        else if (b > 60 && b - r > 60) blue += n
        total += n }
      END { print black + 0, blue + 0, other + 0, total + 0 }' "$work/trail")
    echo "mid-run: $black black, $blue blue, $other of other colours"
    [ "$blue" -ge 5000 ] || fail "fewer than 5000 blue pixels"
    [ $((black * 10)) -ge $((total * 4)) ] || fail "the background is not black"
    [ "$other" -eq 0 ] || fail "colours that are not of the ramp"
  fi
  wait_end
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
  lasted_ms=$((end_ms - $(shown_ms)))
  ideal_ms=$((ideal_ns / 1000000))
  # The figure: how much longer than the ideal the run lasted, window
  # shown to process ended (Wine's own ending included).
  awk -v l="$lasted_ms" -v i="$ideal_ms" \
    'BEGIN { printf "run length: %d ms, ideal %d ms: %+.2f %%\n", l, i, (l - i) * 100 / i }'
  # Faster than real time cannot be: that would be a clock that did not wait
  # (5 % short allows for the window's appearing being seen late on a busy
  # machine; the figure above is what to read).
  [ "$lasted_ms" -ge $((ideal_ms * 95 / 100)) ] || fail "the run lasted $lasted_ms ms, less than the ideal $ideal_ms ms"
  ;;
keys)
  start || finish
  before=$(geometry)
  xdotool key f
  full=$(wait_geometry "0 0 1280 1024")
  echo "window $before, after f: $full"
  [ "$full" = "0 0 1280 1024" ] || fail "f: the window does not cover the monitor ($full)"
  xdotool key f
  back=$(wait_geometry "$before")
  echo "after f again: $back"
  [ "$back" = "$before" ] || fail "f again: the window is at $back, not back at $before"
  # Space (a character, by WM_CHAR) pauses and resumes: the title says so.
  for want in "$name (paused)" "$name"; do
    xdotool key space
    for _ in $(seq 40); do
      title=$(xdotool getwindowname "$wid" 2>/dev/null)
      [ "$title" = "$want" ] && break
      sleep 0.05
    done
    echo "after Space: '$title'"
    [ "$title" = "$want" ] || fail "Space: the title is '$title', not '$want'"
  done
  xdotool key Escape
  pressed_ms=$(now_ms)
  wait_end
  echo "exit status $status, $((end_ms - pressed_ms)) ms after Esc"
  [ "$status" -eq 130 ] || fail "Esc: exit status $status, expected 130"
  [ $((end_ms - pressed_ms)) -lt 2000 ] || fail "Esc: the run went on for $((end_ms - pressed_ms)) ms"
  ;;
screenshot)
  shots="$work/shots"
  mkdir -p "$shots"
  export VGADEMOS_SCREENSHOT_DIR
  VGADEMOS_SCREENSHOT_DIR=$(WINEDEBUG=-all winepath -w "$shots" 2>/dev/null)
  start || finish
  sleep 4  # into the animation
  xdotool key F12
  sleep 0.3
  xdotool key s
  for _ in $(seq 60); do
    [ "$(find "$shots" -name 'wavemesh-*.png' | wc -l)" -ge 2 ] && break
    sleep 0.05
  done
  xdotool key Escape
  wait_end
  mapfile -t files < <(find "$shots" -name 'wavemesh-*.png' | sort)
  echo "screenshots: ${files[*]##*/}"
  [ "${#files[@]}" -eq 2 ] || fail "${#files[@]} screenshots, expected 2"
  [ "$(find "$shots" -name '.*' | wc -l)" -eq 0 ] || fail "a temporary file was left behind"
  # N counts the run's screenshots: 1, then 2, whatever the second.
  numbers=$(printf '%s\n' "${files[@]##*/}" | sed -nE 's/^wavemesh-[0-9]{8}-[0-9]{6}-([0-9]+)\.png$/\1/p' | sort | tr '\n' ' ')
  [ "$numbers" = "1 2 " ] || fail "the screenshots are numbered '$numbers', not 1 and 2"
  for file in "${files[@]}"; do
    # The machine's picture, at its own size, with none of the overlay's
    # greys: black and light green only.
    size=$(identify -format '%wx%h' "$file" 2>/dev/null)
    [ "$size" = 640x350 ] || fail "${file##*/} is $size, not the 640 x 350 picture"
    others=$(convert "$file" -format %c histogram:info:- |
      sed -E 's/^ *([0-9]+): *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4/' |
      awk '!(($2 == 0 && $3 == 0 && $4 == 0) || ($2 == 85 && $3 == 255 && $4 == 85)) { n += $1 } END { print n + 0 }')
    [ "$others" -eq 0 ] || fail "${file##*/}: $others pixels neither black nor light green"
  done
  [ "$(grep -c "^wavemesh: screenshot saved to '" "$work/err")" -eq 2 ] || fail "not one line on standard error per screenshot"
  [ "$status" -eq 130 ] || fail "Esc: exit status $status, expected 130"
  : >"$work/err"
  ;;
close)
  start || finish
  xdotool key alt+F4
  pressed_ms=$(now_ms)
  wait_end
  echo "exit status $status, $((end_ms - pressed_ms)) ms after the window was closed"
  [ "$status" -eq 130 ] || fail "closed: exit status $status, expected 130"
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
