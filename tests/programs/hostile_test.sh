#!/usr/bin/env bash
# Hostile and careless use of a demo, as a user could do it, one table of
# cases per area; each row says what was expected and what happened.
#
#   hostile_test.sh PROGRAM signals
#       In a tmux pane: every signal whose default ends a process, sent
#       mid-run, and a stack overflow: the run ends with 128 + the signal,
#       and the pane is as before (normal screen, cursor shown, modes).
#   hostile_test.sh PROGRAM terminal
#       In tmux panes: SIGSTOP and SIGCONT (the picture is redrawn whole);
#       stopped and continued under an interactive shell (the run goes on in
#       the background without drawing, not stopped by the terminal, and
#       gives the screen back); the pane closed with SIGHUP ignored (the run
#       ends at once, status 129); LANG=C (ASCII only); TERM=vt100 (no
#       colour codes); TERM=xterm-kitty in a terminal that does not speak
#       the kitty protocol (character cells, no images).
#   hostile_test.sh PROGRAM window
#       A fake X server that accepts connections and never answers: start-up
#       gives up within seconds (status 1), and SIGINT or SIGTERM during it
#       end the run with 130 or 143; SDL_VIDEODRIVER=dummy and offscreen
#       are no display (status 1). On a real X server of the case's own:
#       standard error closed, then F12 and Esc (the screenshot saved, the
#       run ended by the key: the X connection never took descriptor 2);
#       the X server stopped mid-run, then SIGTERM or SIGINT (status 143
#       or 130 within a few seconds all the same).
#   hostile_test.sh PROGRAM screenshots
#       In a tmux pane: 1000 `s` pasted, then SIGHUP or SIGUSR1 at once: the
#       run ends by the signal, no temporary file is left in the folder, a
#       few pictures at most are saved and the rest dropped with one line.
#   hostile_test.sh PROGRAM memory
#       The address space capped mid-run, then a screenshot asked for: one
#       line on standard error, status 1, in a window and in a terminal
#       (left as it was). Not under AddressSanitizer, which needs the space.
#
# PROGRAM is wavemesh or bobtrail (the cases time themselves on either).
# Needs tmux, perl, xvfb-run, openbox, xdotool, util-linux (prlimit).
set -u
program=$(realpath "$1")
area=$2
name=$(basename "$program")
export LC_ALL=C.UTF-8
. "$(dirname "$0")/../support/program_test.sh"
[ "$area" != memory ] || in_own_x_server "$@"

held=0
broken=0
# row CASE EXPECTED GOT: one row of the table; the case holds when GOT is
# EXPECTED.
row() {
  local verdict=held
  if [ "$2" = "$3" ]; then held=$((held + 1)); else broken=$((broken + 1)); verdict=BROKEN; fi
  printf '| %s | %s | %s | %s | %s |\n' "$area" "$1" "$2" "$3" "$verdict"
}
# Into graphics mode: past wavemesh's 3 s pause; bobtrail draws at once.
if [ "$name" = wavemesh ]; then graphics_s=4; else graphics_s=1.5; fi

# The shell in a pane: notes its terminal modes, then for each run waits for
# the go file, runs the program (its pid in the pid file), and notes the
# exit status and the modes again.
cat >"$work/pane.sh" <<'EOF'
dir=$1
program=$2
[ -n "${IGNORE_HUP:-}" ] && trap '' HUP
stty -g >"$dir/stty.before"
touch "$dir/ready"
run=1
while :; do
  # Ends with the test (its folder gone), even in a pane closed under it.
  while [ ! -e "$dir/go.$run" ]; do
    [ -d "$dir" ] || exit 0
    sleep 0.02
  done
  # Each run starts from the terminal as it was, whatever the last left.
  stty "$(cat "$dir/stty.before")"
  printf '\033[?1049l\033[?25h'
  sh -c 'echo $$ >"$0/pid"; exec "$1"' "$dir" "$program" 2>"$dir/stderr.$run"
  echo $? >"$dir/status.$run"
  stty -g >"$dir/stty.$run"
  run=$((run + 1))
done
EOF

# pane SESSION [VAR=VALUE...]: a 160 x 50 pane running pane.sh, its bytes
# kept in $work/SESSION/bytes.
pane() {
  local session=$1
  shift
  mkdir -p "$work/$session"
  tmux_pane "vgademos-hostile-$$-$session" "$session" 160 50 "$work/$session/bytes" \
    env -u DISPLAY -u WAYLAND_DISPLAY -u VGADEMOS_DISPLAY "$@" bash "$work/pane.sh" "$work/$session" "${pane_program:-$program}"
  wait_for "$work/$session/ready" 5000 || echo "$session: the pane's shell did not start"
}
tmx() {
  local session=$1
  shift
  tmux -L "vgademos-hostile-$$-$session" "$@"
}
# go SESSION RUN: starts run RUN; its pid in $pid.
go() {
  rm -f "$work/$1/pid"
  : >"$work/$1/go.$2"
  wait_for "$work/$1/pid" 5000
  pid=$(cat "$work/$1/pid")
}
# status_of SESSION RUN [LIMIT_MS]: the run's exit status, "running" if it
# has not ended within the limit (default 40 s).
status_of() {
  if wait_for "$work/$1/status.$2" "${3:-40000}"; then cat "$work/$1/status.$2"; else echo running; fi
}
# The pane's state after run RUN: screen, cursor and modes.
pane_state() {
  local s
  s=$(tmx "$1" display -p '#{?alternate_on,alternate screen,normal screen}, cursor #{?cursor_flag,shown,hidden}')
  if cmp -s "$work/$1/stty.before" "$work/$1/stty.$2"; then s="$s, modes as before"; else s="$s, modes changed"; fi
  echo "$s"
}
restored="normal screen, cursor shown, modes as before"

# into_graphics SESSION: waits until the run in the pane draws in graphics
# mode. bobtrail takes the screen (the alternate screen) as it starts
# drawing; wavemesh takes it at once, then pauses 3 s in text mode.
into_graphics() {
  if [ "$name" = wavemesh ]; then
    sleep "$graphics_s"
    return
  fi
  for _ in $(seq 200); do
    [ "$(tmx "$1" display -p '#{alternate_on}')" = 1 ] && break
    sleep 0.05
  done
  sleep 0.3
}

case "$area" in
signals)
  pane sig
  run=0
  for signal in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU XFSZ VTALRM PROF IO PWR SYS RTMIN RTMAX; do
    run=$((run + 1))
    go sig $run
    into_graphics sig
    kill -s "$signal" "$pid"
    number=$(kill -l "$signal")
    status=$(status_of sig $run 5000)
    row "SIG$signal mid-run" "status $((128 + number)), $restored" "status $status, $(pane_state sig $run)"
  done
  # A stack overflow: with the address space this tight, glib recurses
  # into a stack overflow while drawing starts, when the drawing thread's
  # first call into chafa finds no memory left. (The display's own buffers
  # take little, so the limit is that tight; other limits near it let the
  # run go through, or end it short of memory or of a thread instead. Not
  # under AddressSanitizer, which needs far more address space than that.)
  if ! ldd "$program" | grep -q libasan; then
    printf '#!/bin/sh\nulimit -v 38000\nexec "%s"\n' "$program" >"$work/tight.sh"
    chmod +x "$work/tight.sh"
    pane_program=$work/tight.sh pane overflow
    go overflow 1
    status=$(status_of overflow 1 10000)
    row "stack overflow (ulimit -v 38000)" "status 139, $restored" "status $status, $(pane_state overflow 1)"
  fi
  ;;
terminal)
  # SIGSTOP and SIGCONT with no job control: the run goes on and draws the
  # whole picture again (its first update after SIGCONT clears the screen).
  pane stop
  go stop 1
  sleep "$graphics_s"
  kill -STOP "$pid"
  sleep 0.5
  before=$(stat -c %s "$work/stop/bytes")
  kill -CONT "$pid"
  sleep 0.5
  redraw=$(tail -c +$((before + 1)) "$work/stop/bytes" | grep -c $'\033\\[2J')
  status=$(status_of stop 1)
  row "SIGSTOP, SIGCONT" "redrawn whole, status 0, $restored" \
    "$([ "$redraw" -ge 1 ] && echo redrawn whole || echo not redrawn), status $status, $(pane_state stop 1)"

  # Stopped and continued under an interactive shell: the shell takes the
  # terminal back, and the run goes on in the background.
  socket="vgademos-hostile-$$-job"
  mkdir -p "$work/job"
  tmux_pane "$socket" job 160 50 "$work/job/bytes" \
    env -u DISPLAY -u WAYLAND_DISPLAY -u VGADEMOS_DISPLAY PS1='$ ' bash --norc --noprofile -i
  sleep 0.5
  tmux -L "$socket" send-keys "exec 2>'$work/job/stderr'; '$program'" Enter
  jpid=
  for _ in $(seq 100); do
    jpid=$(pgrep -n -f "^$program\$") && break
    sleep 0.1
  done
  sleep "$graphics_s"
  kill -STOP "$jpid"
  # Continued only once the shell has seen it stop and taken the terminal
  # back (the terminal's foreground group, field 8, is no longer the job's,
  # field 5): a busy machine can take longer than any fixed pause.
  for _ in $(seq 200); do
    [ "$(awk '{ print $5 != $8 }' /proc/"$jpid"/stat 2>/dev/null)" = 1 ] && break
    sleep 0.05
  done
  kill -CONT "$jpid"
  sleep 1
  state=$(awk '{ print $3 }' /proc/"$jpid"/stat 2>/dev/null)
  size1=$(stat -c %s "$work/job/bytes")
  sleep 1
  size2=$(stat -c %s "$work/job/bytes")
  screen=$(tmux -L "$socket" display -p '#{?alternate_on,alternate screen,normal screen}, cursor #{?cursor_flag,shown,hidden}')
  tmux -L "$socket" send-keys "wait %1; echo \$? >'$work/job/status'" Enter
  wait_for "$work/job/status" 40000
  row "stopped and continued in the background" \
    "running, not drawing, normal screen, cursor shown, status 0" \
    "$([ "$state" = T ] && echo stopped || echo running), $([ "$size1" = "$size2" ] && echo not drawing || echo drawing), $screen, status $(cat "$work/job/status" 2>/dev/null)"

  # The pane closed under a run that ignores SIGHUP.
  pane hup IGNORE_HUP=1
  go hup 1
  sleep "$graphics_s"
  tmx hup kill-server
  closed=$(now_ms)
  status=$(status_of hup 1 5000)
  row "pane closed, SIGHUP ignored" "status 129 within 1 s" \
    "status $status $([ $(($(now_ms) - closed)) -le 1000 ] && echo within 1 s || echo "after $(($(now_ms) - closed)) ms")"

  # What the locale and the terminal's description allow, over a whole run
  # (played at 8 x: nothing here is about the pace).
  check_bytes() {
    local session=$1 label=$2 expected=$3 verdict=$4
    shift 4
    pane "$session" "$@" VGADEMOS_SPEED=8
    go "$session" 1
    status=$(status_of "$session" 1)
    sleep 0.2
    row "$label" "status 0, $expected, $restored" "status $status, $($verdict "$work/$session/bytes"), $(pane_state "$session" 1)"
  }
  ascii_only() { if LC_ALL=C grep -q '[^[:print:][:cntrl:]]' "$1"; then echo "bytes beyond ASCII"; else echo "ASCII only"; fi; }
  # Colour codes: SGR parameters 30-49 and 90-107 (and so 38;5 / 38;2).
  colour_codes() {
    perl -0777 -ne '$n = 0; while (/\e\[([0-9;]*)m/g) { for (split /;/, $1) { $n++ if ($_ >= 30 && $_ <= 49) || ($_ >= 90 && $_ <= 107) } }
                   print $n ? "colour codes" : "no colour codes"' "$1"
  }
  # Cells: many cursor moves; images: kitty commands beyond one query.
  cells_no_images() {
    local moves images
    moves=$(grep -o $'\033\[[0-9]*;[0-9]*H' "$1" | wc -l)
    images=$(grep -o $'\033_G' "$1" | wc -l)
    if [ "$moves" -ge 100 ] && [ "$images" -le 1 ]; then echo "cells, no images"; else echo "$moves cursor moves, $images image commands"; fi
  }
  check_bytes locale "LANG=C" "ASCII only" ascii_only LC_ALL=C LANG=C
  check_bytes vt100 "TERM=vt100" "no colour codes" colour_codes TERM=vt100
  check_bytes kitty "TERM=xterm-kitty in a terminal without the kitty protocol" "cells, no images" cells_no_images \
    -u TMUX TERM=xterm-kitty
  ;;
window)
  # A fake X server on a port of the test's own: it takes connections and
  # never answers.
  for _ in $(seq 20); do
    display=$((100 + RANDOM % 500))
    perl -MIO::Socket::INET -e '
      my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 6000 + $ARGV[0], Listen => 8, ReuseAddr => 1) or exit 1;
      print "up\n"; $| = 1; my @c; while (my $c = $s->accept) { push @c, $c }' "$display" >"$work/fake" &
    fake=$!
    on_exit "kill $fake 2>/dev/null"
    sleep 0.3
    grep -q up "$work/fake" && break
  done
  # Lines on standard error, LeakSanitizer's note of its suppressions aside.
  one_line() {
    local n
    n=$(sed -e '/^-\{10,\}$/,/^-\{10,\}$/d' -e '/^$/d' "$work/err" | wc -l)
    [ "$n" -eq 1 ] && echo "one line" || echo "$n lines"
  }
  start=$(now_ms)
  timeout -s KILL 30 env DISPLAY=127.0.0.1:$display VGADEMOS_DISPLAY=window "$program" >/dev/null 2>"$work/err" </dev/null
  status=$?
  took=$(($(now_ms) - start))
  row "X server that never answers" "status 1 within 10 s, one line" \
    "status $status $([ "$took" -le 10000 ] && echo within 10 s || echo "after $took ms"), $(one_line)"
  echo "    ($took ms: $(head -c 200 "$work/err"))"
  for signal in INT TERM; do
    env DISPLAY=127.0.0.1:$display VGADEMOS_DISPLAY=window "$program" >/dev/null 2>"$work/err" </dev/null &
    run=$!
    sleep 1
    kill -s "$signal" "$run"
    sent=$(now_ms)
    ( sleep 5; kill -KILL "$run" 2>/dev/null ) &
    wait "$run"
    status=$?
    took=$(($(now_ms) - sent))
    row "SIG$signal during a start-up that hangs" "status $((128 + $(kill -l $signal))) within 1 s" \
      "status $status $([ "$took" -le 1000 ] && echo within 1 s || echo "after $took ms")"
  done
  for driver in dummy offscreen; do
    env SDL_VIDEODRIVER=$driver VGADEMOS_DISPLAY=window DISPLAY=:0 "$program" >/dev/null 2>"$work/err" </dev/null
    status=$?
    row "SDL_VIDEODRIVER=$driver" "status 1, one line" "status $status, $(one_line)"
  done
  # A real X server, its pid at hand to stop it. Xvfb picks a free display
  # itself and says which once it takes connections (-displayfd): a number
  # picked here could be taken at the same moment by a server of a test
  # running beside this one, and the cases below would then stop a server
  # that had given up and run on the other test's.
  # -noreset: the program is the server's one client, and a server left to
  # reset itself when it goes would be resetting as the next case connects.
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/xdisplay" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$work/xdisplay" ] && break
    sleep 0.05
  done
  xdisplay=$(head -n 1 "$work/xdisplay")
  if [ -z "$xdisplay" ] || ! kill -0 "$xvfb" 2>/dev/null; then
    fail "Xvfb did not start"
    finish
  fi
  on_exit "kill -CONT $xvfb 2>/dev/null; kill $xvfb 2>/dev/null"
  export DISPLAY=:$xdisplay
  # on_x_server: runs the program there in the background ($run), its
  # window ($wid) up and focused; the arguments go before it (redirections
  # as `sh -c` takes them).
  on_x_server() {
    sh -c "exec env VGADEMOS_DISPLAY=window VGADEMOS_SCREENSHOT_DIR='$work/shots' '$program' $* </dev/null" &
    run=$!
    wid=$(find_window "$name" 10 --all --pid "$run")
    [ -n "$wid" ] && xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
  }
  # ended_within MS: waits for $run up to MS ms (then kills it); sets $status
  # and $took.
  ended_within() {
    local asked
    asked=$(now_ms)
    ( sleep "$(($1 / 1000 + 1))"; kill -KILL "$run" 2>/dev/null ) &
    local killer=$!
    wait "$run"
    status=$?
    took=$(($(now_ms) - asked))
    kill "$killer" 2>/dev/null
  }
  mkdir -p "$work/shots"
  on_x_server ">/dev/null 2>&-"
  xdotool key F12
  sleep 0.5
  xdotool key Escape
  ended_within 3000
  row "standard error closed, F12, Esc" "a screenshot, status 130 within 1 s" \
    "$(find "$work/shots" -name "$name-*.png" | grep -c . | sed 's/^1$/a/') screenshot, status $status $([ "$took" -le 1000 ] && echo within 1 s || echo "after $took ms")"
  for signal in TERM INT; do
    on_x_server ">/dev/null 2>'$work/err'"
    kill -STOP "$xvfb"
    sleep 1  # long enough for the program to be waiting on the server
    kill -s "$signal" "$run"
    ended_within 5000
    kill -CONT "$xvfb"
    row "X server stopped mid-run, then SIG$signal" "status $((128 + $(kill -l $signal))) within 3 s" \
      "status $status $([ "$took" -le 3000 ] && echo within 3 s || echo "after $took ms")"
    [ "$status" -eq $((128 + $(kill -l $signal))) ] || echo "    (it said: $(head -c 300 "$work/err"))"
  done
  ;;
screenshots)
  # On one processor, where the writing thread (at the lowest priority)
  # waits behind the program and the display: the signal comes while the
  # first pictures are still being written.
  printf '#!/bin/sh\nexec taskset -c 0 "%s"\n' "$program" >"$work/one-cpu.sh"
  chmod +x "$work/one-cpu.sh"
  mkdir -p "$work/shots"
  pane_program=$work/one-cpu.sh pane shots VGADEMOS_SCREENSHOT_DIR="$work/shots"
  run=0
  for signal in HUP USR1; do
    run=$((run + 1))
    go shots $run
    sleep "$graphics_s"
    tmx shots send-keys -l "$(printf 's%.0s' $(seq 1000))"
    # The signal as soon as a picture's temporary file is there (looked for
    # with the shell's own globbing, so that the look is quick).
    seen="no temporary file seen"
    for _ in $(seq 20000); do
      temps=("$work/shots"/.*-screenshot-*)
      if [ -e "${temps[0]}" ]; then
        seen="a temporary file seen"
        break
      fi
    done
    kill -s "$signal" "$pid"
    status=$(status_of shots $run 5000)
    left=$(find "$work/shots" -name '.*' -type f | wc -l)
    saved=$(find "$work/shots" -name '*.png' ! -name '.*' | wc -l)
    said=$(grep -c 'faster than they can be written' "$work/shots/stderr.$run")
    # Seldom the pictures are written before the look finds one: then the
    # signal comes after them, and the row holds as it would without it.
    echo "SIG$signal: $seen before the signal"
    row "1000 s pasted, then SIG$signal" "status $((128 + $(kill -l "$signal"))), 0 temporary files, a few saved, said once" \
      "status $status, $left temporary files, $([ "$saved" -le 12 ] && echo a few || echo "$saved") saved, $([ "$said" = 1 ] && echo said once || echo "said $said times")"
    rm -f "$work/shots"/*.png
  done
  ;;
memory)
  if ldd "$program" | grep -q libasan; then
    echo "memory: skipped under AddressSanitizer, which needs the address space it reserves"
    exit 0
  fi
  # The address space capped at sizes around what a run needs: wherever
  # memory runs out, the run ends with one line saying so and status 1, or
  # (where a library cannot cope, as glib's allocator aborts or recurses) by
  # a signal; never with an uncaught exception, and the terminal as it was.
  # The runs that go through play at 8 x: nothing here is about the pace.
  verdict() {
    local status=$1 err=$2
    if grep -q "terminate called" "$err"; then echo "uncaught exception"
    elif [ "$status" = 1 ] && [ "$(grep -c . "$err")" = 1 ]; then echo "one line, status 1"
    elif [ "$status" = 0 ]; then echo "ran"
    elif [ "$status" != running ] && [ "$status" -gt 128 ]; then echo "signal"
    else echo "status $status, $(grep -c . "$err") lines"
    fi
  }
  start_window_manager
  for limit in 28000 30000 32000 36000; do
    ( ulimit -v $limit; exec timeout -s KILL 30 env VGADEMOS_DISPLAY=window VGADEMOS_SPEED=8 "$program" ) >/dev/null 2>"$work/err" </dev/null
    got=$(verdict $? "$work/err")
    case "$got" in "one line, status 1"|signal|ran) ok=$got ;; *) ok="one line, status 1" ;; esac
    row "window run in $limit KiB" "$ok" "$got"
    echo "    ($(head -c 150 "$work/err" | tr '\n' ' '))"
  done
  run=0
  pane_program=$work/capped pane mem
  for limit in 30000 34000 38000 42000 46000 50000; do
    run=$((run + 1))
    printf '#!/bin/sh\nulimit -v %s\nexec env VGADEMOS_SPEED=8 "%s"\n' "$limit" "$program" >"$work/mem/capped"
    chmod +x "$work/mem/capped"
    : # the pane runs the capped script through its program slot
    cp "$work/mem/capped" "$work/capped.$run"
    ln -sf "$work/capped.$run" "$work/capped"
    go mem $run
    status=$(status_of mem $run 30000)
    got="$(verdict "$status" "$work/mem/stderr.$run"), $(pane_state mem $run)"
    case "$got" in "one line, status 1, "*|"signal, "*|"ran, "*) ok="${got%%, normal*}, $restored" ;; *) ok="one line, status 1, $restored" ;; esac
    row "terminal run in $limit KiB" "$ok" "$got"
    echo "    ($(head -c 150 "$work/mem/stderr.$run" | tr '\n' ' '))"
  done
  ;;
*)
  echo "unknown area '$area'"
  exit 2
  ;;
esac

echo "$area: $held of $((held + broken)) cases held"
[ "$broken" -eq 0 ] || fail "$broken case(s) broken"
finish
