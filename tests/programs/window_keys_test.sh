#!/usr/bin/env bash
# The keys of the window, typed into a real window: wavemesh on an X server
# of its own (Xvfb) with a window manager (openbox), as on a desktop, where
# fullscreen is the window manager's to grant. Keys go through XTEST to the
# focused window, as a keyboard's do.
#
#   window_keys_test.sh WAVEMESH fullscreen
#       F11 and Alt+Enter make the window cover the screen, and pressed again
#       give back its size and place; VGADEMOS_FULLSCREEN=1 starts it so.
#   window_keys_test.sh WAVEMESH stop
#       Esc, Ctrl+C and Ctrl+Q each end a run with status 130, at once.
#   window_keys_test.sh WAVEMESH pause
#       Pause, then a key 2 s later: the title says "paused" meanwhile, the
#       process spends next to no CPU, and the run lasts as long as one
#       without a pause plus the pause, within 0.5 % of the whole (both timed
#       from the window's appearance, after which the run's length is fixed:
#       opening a window takes a varying time). Esc, closing the window and
#       SIGTERM while paused end the run with 130, 130 and 143.
#   window_keys_test.sh WAVEMESH screenshot
#       F12 twice: two new PNGs named wavemesh-YYYYMMDD-HHMMSS-N.png with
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
# A sanitizer build cannot keep the display's pace, nor end at once (the
# leak check at exit takes its time): its runs are not timed closely.
if ldd "$program" | grep -q libasan; then sanitized=1 at_once_ms=3000; else sanitized=0 at_once_ms=1000; fi

# The window manager, ready once it has announced itself on the root window.
openbox --config-file /dev/null >/dev/null 2>&1 &
on_exit "kill $! 2>/dev/null"
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# When each window appeared: the window manager's list of windows grew.
stdbuf -oL xprop -root -spy _NET_CLIENT_LIST 2>/dev/null | while read -r line; do echo "$(now_ms) $line"; done >"$work/clients" &
# The time the run's window appeared (the first time the list grew after
# the run started).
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

# start [VAR=VALUE...]: runs wavemesh in the background (pid in $pid) and
# waits for its window (id in $wid), focused. The window opens after the
# program's 3 s pause.
start() {
  start_ms=$(now_ms)
  env "$@" "$program" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  wid=$(timeout 10 xdotool search --sync --name '^wavemesh$' | head -1)
  if [ -z "$wid" ]; then
    fail "no window called wavemesh"
    return 1
  fi
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.2
}
# Waits for the run to end; sets $status and $end_ms.
finish() {
  wait "$pid"
  status=$?
  end_ms=$(now_ms)
}
# The window's place and size on the screen: "X Y W H".
geometry() {
  xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                             /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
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
  for keys in F11 alt+Return; do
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
    finish
  done
  start VGADEMOS_FULLSCREEN=1 && {
    now=$(wait_geometry "$full")
    echo "VGADEMOS_FULLSCREEN=1: $now"
    [ "$now" = "$full" ] || fail "VGADEMOS_FULLSCREEN=1: the window is at '$now', not covering the screen"
    xdotool key F11
    now=$(geometry)
    [ "$now" != "$full" ] || fail "F11 in a run started in fullscreen: still covering the screen"
    kill -TERM "$pid"
    finish
  }
  ;;
stop)
  for keys in Escape ctrl+c ctrl+q; do
    start || break
    xdotool key "$keys"
    pressed=$(now_ms)
    finish
    echo "$keys: status $status, $((end_ms - pressed)) ms after the key"
    [ "$status" -eq 130 ] || fail "$keys: exit status $status, expected 130"
    [ $((end_ms - pressed)) -lt "$at_once_ms" ] || fail "$keys: the run went on for $((end_ms - pressed)) ms"
  done
  ;;
pause)
  start && {
    finish
    plain=$((end_ms - $(shown_ms)))
    echo "a run without a pause: $((end_ms - start_ms)) ms, status $status, $plain ms of it after the window appeared"
  }
  start && {
    sleep 1
    xdotool key Pause
    paused_at=$(now_ms)
    sleep 0.3
    title=$(xdotool getwindowname "$wid")
    cpu_before=$(cpu_us)
    sleep 1.5
    cpu_after=$(cpu_us)
    sleep $(awk -v t="$paused_at" -v n="$(now_ms)" 'BEGIN { print (2000 - (n - t)) / 1000 }')
    xdotool key space
    resumed_at=$(now_ms)
    finish
    pause=$((resumed_at - paused_at))
    wall=$((end_ms - $(shown_ms)))
    cpu=$((cpu_after - cpu_before))
    echo "with a pause of $pause ms: $((end_ms - start_ms)) ms, status $status, $wall ms of it after the window appeared;" \
      "title '$title' while paused;" \
      "$cpu us of CPU in 1.5 s of the pause"
    [ "$status" -eq 0 ] || fail "exit status $status after the pause, expected 0"
    case "$title" in *paused*) ;; *) fail "the title is '$title' while paused" ;; esac
    [ "$cpu" -lt 20000 ] || fail "$cpu us of CPU in 1.5 s of pause"
    # 7295 ms: the run's ideal length.
    [ "$sanitized" = 1 ] || awk -v w="$wall" -v p="$plain" -v q="$pause" 'BEGIN { d = w - (p + q); if (d < 0) d = -d; exit !(d <= 0.005 * (7295 + q)) }' ||
      fail "after its window appeared the run lasted $wall ms: not $plain ms plus the $pause ms pause, within 0.5 %"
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
    finish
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
  start VGADEMOS_SCREENSHOT_DIR= XDG_PICTURES_DIR="$work/shots" && {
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
    xdotool key F12
    finish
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
    finish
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
