#!/usr/bin/env bash
# The keys of the window, typed into a real window: wavemesh on an X server
# of its own (Xvfb) with a window manager (openbox), as on a desktop, where
# fullscreen is the window manager's to grant. Keys go through XTEST to the
# focused window, as a keyboard's do.
#
#   window_keys_test.sh WAVEMESH fullscreen
#       F11, Alt+Enter and f make the window cover the screen, and pressed again
#       give back its size and place; VGADEMOS_FULLSCREEN=1 starts it so.
#   window_keys_test.sh WAVEMESH stop
#       Esc, q, Ctrl+C and Ctrl+Q each end a run with status 130, at once.
#   window_keys_test.sh WAVEMESH pause
#       Pause in graphics mode: the title says "paused", the process spends
#       next to no CPU, and the window (the picture and the on-screen
#       display's position) stands still for 1.5 s; Space resumes it where
#       it stood, with no jump of the position (the bar of the on-screen
#       display), and the run ends with status 0. Esc, closing the window
#       and SIGTERM while paused end the run with 130, 130 and 143.
#   window_keys_test.sh WAVEMESH screenshot
#       F12, then s: two new PNGs named wavemesh-YYYYMMDD-HHMMSS-N.png with
#       the demo's colours (black and light green), each announced on
#       standard error, an existing file of the same name left alone; an
#       unwritable folder: one line on standard error, and the run goes on
#       to status 0.
#
# Needs xvfb-run, openbox, xdotool, xprop, xwininfo, and ImageMagick.
set -u
program=$(realpath "$1")
check=$2

. "$(dirname "$0")/../support/program_test.sh"
in_own_x_server "$@"
# Standard error without LeakSanitizer's note of the suppressions it used.
program_err() { sed -e '/^-\{10,\}$/,/^-\{10,\}$/d' -e '/^$/d' "$work/err"; }
# A sanitizer build cannot end at once (the leak check at exit takes its
# time): its runs are given longer.
if ldd "$program" | grep -q libasan; then at_once_ms=3000; else at_once_ms=1000; fi

start_window_manager

# start [VAR=VALUE...]: runs wavemesh in the background (pid in $pid) and
# waits for its window (id in $wid), focused. The window opens at once,
# black through the program's 3 s pause.
start() {
  start_ms=$(now_ms)
  env "$@" "$program" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  wid=$(find_window wavemesh 10 --all --pid "$pid")
  if [ -z "$wid" ]; then
    fail "no window called wavemesh"
    return 1
  fi
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.2
}
# capture FILE: what the window shows, as a PNG.
capture() { import -window "$wid" "$1" 2>/dev/null; }
# colour_count FILE R G B: how many pixels of FILE are that colour.
colour_count() {
  convert "$1" -format %c histogram:info:- 2>/dev/null |
    awk -v c="($2,$3,$4)" '$2 == c { n += $1 } END { print n + 0 }'
}
# Waits up to 10 s for the window to show the picture (light green lines).
wait_graphics() {
  for _ in $(seq 100); do
    capture "$work/wait.png" && [ "$(colour_count "$work/wait.png" 85 255 85)" -gt 0 ] && return 0
    sleep 0.1
  done
  fail "the window never showed the picture"
  return 1
}
# Waits for the run to end; sets $status and $end_ms.
wait_end() {
  wait "$pid"
  status=$?
  end_ms=$(now_ms)
}
# The window's place and size on the screen: "X Y W H".
geometry() { window_geometry "$wid"; }
# Waits up to 2 s for the geometry to leave $1; prints what it is.
wait_geometry_change() {
  local from=$1 now
  for _ in $(seq 40); do
    now=$(geometry)
    [ "$now" != "$from" ] && break
    sleep 0.05
  done
  echo "$now"
}
# Waits up to 2 s for the geometry to become $1; prints what it is.
wait_geometry() {
  local want=$1 now
  for _ in $(seq 40); do
    now=$(geometry)
    [ "$now" = "$want" ] && break
    sleep 0.05
  done
  echo "$now"
}
# CPU time of the whole process so far, in microseconds.
cpu_us() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d\n", ns / 1000 }'; }

case "$check" in
fullscreen)
  full="0 0 1280 1024"
  for keys in F11 alt+Return f; do
    start || break
    before=$(geometry)
    xdotool key "$keys"
    now=$(wait_geometry "$full")
    echo "$keys: $before, then $now"
    [ "$now" = "$full" ] || fail "$keys: the window is at '$now', not covering the screen"
    xdotool key "$keys"
    now=$(wait_geometry "$before")
    echo "$keys again: $now"
    [ "$now" = "$before" ] || fail "$keys again: the window is at '$now', was '$before'"
    xdotool key Escape
    wait_end
  done
  start VGADEMOS_FULLSCREEN=1 && {
    now=$(wait_geometry "$full")
    echo "VGADEMOS_FULLSCREEN=1: $now"
    [ "$now" = "$full" ] || fail "VGADEMOS_FULLSCREEN=1: the window is at '$now', not covering the screen"
    xdotool key F11
    now=$(wait_geometry_change "$full")
    [ "$now" != "$full" ] || fail "F11 in a run started in fullscreen: still covering the screen"
    kill -TERM "$pid"
    wait_end
  }
  ;;
stop)
  for keys in Escape q ctrl+c ctrl+q; do
    start || break
    xdotool key "$keys"
    pressed=$(now_ms)
    wait_end
    echo "$keys: status $status, $((end_ms - pressed)) ms after the key"
    [ "$status" -eq 130 ] || fail "$keys: exit status $status, expected 130"
    [ $((end_ms - pressed)) -lt "$at_once_ms" ] || fail "$keys: the run went on for $((end_ms - pressed)) ms"
  done
  ;;
pause)
  # The on-screen display's progress bar: its played and unplayed parts.
  bar() { echo $(($(colour_count "$1" 120 200 255))) $(($(colour_count "$1" 90 90 100))); }
  start && wait_graphics && {
    xdotool key Pause
    sleep 0.3
    title=$(xdotool getwindowname "$wid")
    capture "$work/paused_1.png"
    cpu_before=$(cpu_us)
    sleep 1.5
    cpu_after=$(cpu_us)
    capture "$work/paused_2.png"
    xdotool key space
    sleep 0.1
    capture "$work/resumed.png"
    wait_end
    cpu=$((cpu_after - cpu_before))
    still=$(compare -metric AE "$work/paused_1.png" "$work/paused_2.png" null: 2>&1)
    read -r played_paused rest_paused < <(bar "$work/paused_2.png")
    read -r played_resumed _ < <(bar "$work/resumed.png")
    echo "paused: title '$title', $cpu us of CPU in 1.5 s, $still pixels changed in 1.5 s;" \
      "bar $played_paused of $((played_paused + rest_paused)) pixels played, $played_resumed just after resuming;" \
      "status $status"
    [ "$status" -eq 0 ] || fail "exit status $status after the pause, expected 0"
    case "$title" in *paused*) ;; *) fail "the title is '$title' while paused" ;; esac
    [ "$cpu" -lt 20000 ] || fail "$cpu us of CPU in 1.5 s of pause"
    [ "$still" = 0 ] || fail "the window changed while paused ($still pixels)"
    [ "$played_paused" -gt 0 ] || fail "no progress bar while paused"
    # 5 % of the bar is 0.36 s of the run: a resume that made up for the
    # 1.8 s of the pause would jump a quarter of it.
    [ $(((played_resumed - played_paused) * 20)) -le $((played_paused + rest_paused)) ] &&
      [ "$played_resumed" -ge "$played_paused" ] ||
      fail "the position went from $played_paused to $played_resumed bar pixels on resuming"
  }
  # Ways out while paused: Esc, closing the window, SIGTERM.
  for way in Escape close TERM; do
    start || break
    xdotool key Pause
    sleep 0.5
    case "$way" in
    Escape) xdotool key Escape; expected=130 ;;
    close) xdotool key alt+F4; expected=130 ;;
    TERM) kill -TERM "$pid"; expected=143 ;;
    esac
    asked=$(now_ms)
    wait_end
    echo "$way while paused: status $status after $((end_ms - asked)) ms"
    [ "$status" -eq "$expected" ] || fail "$way while paused: exit status $status, expected $expected"
    [ $((end_ms - asked)) -lt "$at_once_ms" ] || fail "$way while paused: the run went on for $((end_ms - asked)) ms"
  done
  ;;
screenshot)
  # Into the desktop's pictures folder; never into the folder the run
  # started in.
  mkdir "$work/shots" "$work/started-here"
  cd "$work/started-here" || exit 1
  start VGADEMOS_SCREENSHOT_DIR= XDG_PICTURES_DIR="$work/shots" && wait_graphics && {
    cd "$work/shots" || exit 1
    # Files that have the name the first screenshot would take must survive.
    sleep 1
    now_s=$(date +%s)
    for t in 0 1 2; do echo keep >"wavemesh-$(date -d "@$((now_s + t))" +%Y%m%d-%H%M%S)-1.png"; done
    pressed=$(now_ms)
    xdotool key F12
    for _ in $(seq 200); do
      grep -q saved "$work/err" && break
      sleep 0.01
    done
    echo "first screenshot on disk $(($(now_ms) - pressed)) ms after F12"
    sleep 0.2
    xdotool key s
    wait_end
    echo "status $status; standard error:"
    cat "$work/err"
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    [ "$(cat wavemesh-*-1.png | sort -u)" = keep ] || fail "an existing file was overwritten"
    shots=$(find . -name 'wavemesh-*.png' ! -name "wavemesh-*-1.png" | sort)
    [ "$(echo "$shots" | grep -c .)" -eq 2 ] || fail "expected 2 new screenshots, found: $shots"
    [ "$(grep -c "^wavemesh: screenshot saved to '.*/wavemesh-.*\.png'$" "$work/err")" -eq 2 ] ||
      fail "expected two 'saved to' lines on standard error"
    for shot in $shots; do
      echo "$shot" | grep -Eq '^\./wavemesh-[0-9]{8}-[0-9]{6}-[0-9]+\.png$' || fail "badly named: $shot"
      grep -q "${shot#./}'" "$work/err" || fail "$shot is not the file named on standard error"
      size=$(identify -format '%w x %h, %r' "$shot")
      read -r black green other < <(convert "$shot" -format %c histogram:info:- |
        sed -E 's/^ *([0-9]+): *\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/' |
        awk '{ if ($2 == 0 && $3 == 0 && $4 == 0) b += $1; else if ($2 == 85 && $3 == 255 && $4 == 85) g += $1; else o += $1 }
             END { print b + 0, g + 0, o + 0 }')
      echo "$shot: $size; $black black, $green light green, $other other pixels"
      case "$size" in "640 x 350, PseudoClass"*) ;; *) fail "$shot: $size, expected an indexed 640 x 350 picture" ;; esac
      [ "$green" -ge 1000 ] && [ "$other" -eq 0 ] && [ "$black" -gt "$green" ] ||
        fail "$shot does not show light-green lines on black"
    done
    [ -z "$(ls -A "$work/started-here")" ] || fail "a file was written into the folder the run started in"
  }
  # A folder that cannot be written (a file stands where it should be).
  echo file >"$work/not-a-folder"
  start VGADEMOS_SCREENSHOT_DIR="$work/not-a-folder" && {
    xdotool key F12
    wait_end
    echo "unwritable folder: status $status; standard error: $(program_err)"
    [ "$status" -eq 0 ] || fail "unwritable folder: exit status $status, expected 0"
    [ "$(program_err | wc -l)" -eq 1 ] || fail "unwritable folder: expected one line on standard error"
    grep -q "^wavemesh: cannot save a screenshot in '$work/not-a-folder': Not a directory$" "$work/err" ||
      fail "unwritable folder: the line does not say where and why"
  }
  ;;
*)
  fail "unknown check '$check'"
  ;;
esac

[ ! -s "$work/out" ] || fail "something was printed on standard output"
finish
