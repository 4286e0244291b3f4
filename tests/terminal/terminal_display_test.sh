#!/usr/bin/env bash
# A demo drawing in the terminal it was started from: a shell in a tmux pane
# with no window system runs the built program, and the pane is read back.
#
#   terminal_display_test.sh PROGRAM COLOUR picture
#       160 x 50 pane: exit status 0; mid-run the pane is on the alternate
#       screen with the cursor hidden and shows the picture (cells lit in
#       COLOUR, green or bluewhite, all inside the centred 4:3 area of 133 x
#       50 cells), and shrunk to 120 x 30 the picture moves into the area
#       of 80 x 30 cells there; afterwards the pane, back at its size, shows
#       exactly what it showed before, with the cursor back where it was and
#       the terminal modes unchanged.
#   terminal_display_test.sh PROGRAM COLOUR interrupt
#       Ctrl+C typed into the pane mid-run, then SIGTERM sent to a second
#       run: exit statuses 130 and 143, the pane and its modes as before.
#   terminal_display_test.sh PROGRAM COLOUR refused
#       A pane one column too narrow, one row too short, and TERM=dumb: the
#       program's own failure path with exit status 1 and the pane left
#       alone but for that. For wavemesh, the exact two lines on standard
#       output; for bobtrail, its one line on standard error.
#
# Prints the wall time of each run and the bytes the pane received.
# Needs tmux and perl; runs with no standard input.
set -u
# tmux keeps the pane's symbols only in a UTF-8 locale; C.UTF-8 is always
# there on Debian.
export LC_ALL=C.UTF-8
program=$1
colour=$2
check=$3
name=$(basename "$program")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/program_test.sh"

# The shell in the pane: it prints a line, notes its terminal modes, then
# for each run waits for the go file, runs the program, and notes the exit
# status and the modes again. It prints nothing else, so that the pane
# after a run must look as it did before.
cat >"$work/pane.sh" <<'EOF'
work=$1
program=$2
runs=$3
printf 'shell text before the run\n'
stty -g >"$work/stty.before"
touch "$work/ready"
for run in $(seq 1 "$runs"); do
  while [ ! -e "$work/go.$run" ]; do sleep 0.02; done
  sh -c 'echo $$ >"$0/pid"; exec "$1"' "$work" "$program" 2>"$work/stderr.$run"
  status=$?
  stty -g >"$work/stty.$run"
  echo "$status" >"$work/status.$run"
done
exec sleep 600
EOF

# start SESSION COLS ROWS RUNS [VAR=VALUE...]: a pane of that size running
# pane.sh for RUNS runs of the program, with the environment changed so.
start() {
  local session=$1 cols=$2 rows=$3 runs=$4
  shift 4
  mkdir -p "$work/$session"
  tmux_pane "vgademos-term-$$-$session" "$session" "$cols" "$rows" "$work/$session/bytes" \
    env -u DISPLAY -u WAYLAND_DISPLAY -u VGADEMOS_DISPLAY "$@" bash "$work/pane.sh" "$work/$session" "$program" "$runs"
  wait_for "$work/$session/ready" 5000 || fail "$session: the pane's shell did not start"
}
tmx() {
  local session=$1
  shift
  tmux -L "vgademos-term-$$-$session" "$@"
}
# The pane's cursor: visible, position, and which screen is on.
cursor() { tmx "$1" display -p '#{cursor_flag} #{cursor_x},#{cursor_y} alternate=#{alternate_on}'; }

# Checks after run RUN of SESSION that the pane is as it was before.
check_restored() {
  local session=$1 run=$2 label=$3
  tmx "$session" capture-pane -e -p >"$work/$session/after.$run"
  cmp -s "$work/$session/before" "$work/$session/after.$run" || {
    fail "$label: the pane shows something else than before the run"
    diff "$work/$session/before" "$work/$session/after.$run" | head -5
  }
  local now
  now=$(cursor "$session")
  [ "$now" = "$(cat "$work/$session/cursor")" ] || fail "$label: cursor '$now', before the run '$(cat "$work/$session/cursor")'"
  cmp -s "$work/$session/stty.before" "$work/$session/stty.$run" || fail "$label: the terminal's modes changed"
}

# Starts run RUN of SESSION and returns when it has begun.
go() {
  local session=$1 run=$2
  rm -f "$work/$session/pid"
  : >"$work/$session/go.$run"
  wait_for "$work/$session/pid" 5000 || fail "$session: run $run did not start"
}
# Waits for run RUN of SESSION to end; prints its exit status.
status_of() {
  local session=$1 run=$2
  if wait_for "$work/$session/status.$run" 40000; then cat "$work/$session/status.$run"; else echo none; fi
}

# The picture must lie in the 4:3 area of a 160 x 50 pane: 133 columns from
# column 13.
first_col=13
end_col=146

case "$check" in
picture)
  start pic 160 50 1
  tmx pic capture-pane -e -p >"$work/pic/before"
  cursor pic >"$work/pic/cursor"
  start_ms=$(now_ms)
  go pic 1
  # wavemesh pauses 3 s in text mode first; bobtrail draws from the start.
  if [ "$name" = wavemesh ]; then sleep 5; else sleep 8; fi
  tmx pic capture-pane -e -p >"$work/pic/during"
  during_cursor=$(cursor pic)
  # The pane shrinks to 120 x 30 for a second: the picture follows, into
  # the 80 x 30 area from column 20; then the pane gets its size back.
  tmx pic resize-window -x 120 -y 30
  sleep 1
  tmx pic capture-pane -e -p >"$work/pic/resized"
  tmx pic resize-window -x 160 -y 50
  status=$(status_of pic 1)
  end_ms=$(now_ms)
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  case "$during_cursor" in
  "0 "*alternate=1) ;;
  *) fail "mid-run the pane's cursor is '$during_cursor', expected hidden on the alternate screen" ;;
  esac
  read -r _ lit _ matching _ outside <<<"$(perl "$here/pane_colours.pl" "$colour" $first_col $end_col <"$work/pic/during")"
  echo "mid-run: $lit cells lit, $matching of them $colour, $outside outside the picture area"
  [ "$lit" -ge 300 ] || fail "mid-run only $lit cells are lit"
  [ $((matching * 10)) -ge $((lit * 8)) ] || fail "mid-run only $matching of $lit lit cells are $colour"
  [ "$outside" -eq 0 ] || fail "mid-run $outside lit cells lie outside the 4:3 area"
  read -r _ lit _ matching _ outside <<<"$(perl "$here/pane_colours.pl" "$colour" 20 100 <"$work/pic/resized")"
  echo "resized to 120 x 30: $lit cells lit, $matching of them $colour, $outside outside the picture area"
  [ "$lit" -ge 100 ] || fail "resized: only $lit cells are lit"
  [ "$outside" -eq 0 ] || fail "resized: $outside lit cells lie outside the 4:3 area"
  [ ! -s "$work/pic/stderr.1" ] || fail "standard error: $(head -c 200 "$work/pic/stderr.1")"
  check_restored pic 1 "after the run"
  bytes=$(stat -c %s "$work/pic/bytes" 2>/dev/null || echo 0)
  echo "run: status $status after $((end_ms - start_ms)) ms, $bytes bytes to the pane"
  ;;
interrupt)
  start int 160 50 2
  tmx int capture-pane -e -p >"$work/int/before"
  cursor int >"$work/int/cursor"
  # Into graphics mode: past wavemesh's 3 s pause.
  go int 1
  sleep 4.5
  tmx int send-keys C-c
  status=$(status_of int 1)
  [ "$status" = 130 ] || fail "Ctrl+C: exit status $status, expected 130"
  check_restored int 1 "after Ctrl+C"
  go int 2
  sleep 4.5
  kill -TERM "$(cat "$work/int/pid")"
  status=$(status_of int 2)
  [ "$status" = 143 ] || fail "SIGTERM: exit status $status, expected 143"
  check_restored int 2 "after SIGTERM"
  ;;
refused)
  start narrow 39 50 1
  start short 160 11 1
  start dumb 160 50 1 TERM=dumb
  for s in narrow short dumb; do
    tmx "$s" capture-pane -e -p >"$work/$s/before"
    cursor "$s" >"$work/$s/cursor"
    : >"$work/$s/bytes"
    go "$s" 1
  done
  # What the program writes passes the pane's line discipline, which turns
  # each line feed into CR LF.
  printf 'Graphics error: Graphics hardware not detected\r\r\nProgram aborted.\r\r\n' >"$work/expected"
  for s in narrow short dumb; do
    status=$(status_of "$s" 1)
    [ "$status" = 1 ] || fail "$s: exit status $status, expected 1"
    sleep 0.2  # the pane's pipe may lag behind the program's exit
    if [ "$name" = wavemesh ]; then
      cmp -s "$work/expected" "$work/$s/bytes" || {
        fail "$s: the pane received other bytes than the failure text"
        od -c "$work/$s/bytes" | head -8
      }
      [ ! -s "$work/$s/stderr.1" ] || fail "$s: standard error: $(head -c 200 "$work/$s/stderr.1")"
    else
      [ ! -s "$work/$s/bytes" ] || fail "$s: the program wrote to the pane: $(od -c "$work/$s/bytes" | head -3)"
      grep -q "^$name: " "$work/$s/stderr.1" || fail "$s: no error line on standard error"
    fi
    cursor_now=$(cursor "$s")
    [ "$cursor_now" != "${cursor_now#1 }" ] && [ "$cursor_now" = "${cursor_now%alternate=1}" ] ||
      fail "$s: cursor '$cursor_now' after the failure"
    cmp -s "$work/$s/stty.before" "$work/$s/stty.1" || fail "$s: the terminal's modes changed"
    echo "$s: status $status, $(head -c 120 "$work/$s/stderr.1")"
  done
  ;;
*)
  echo "unknown check $check"
  exit 2
  ;;
esac

finish
