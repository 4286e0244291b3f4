#!/usr/bin/env bash
# A demo drawing in the terminal it was started from: a shell in a tmux pane
# with no window system runs the built program, and the pane is read back.
#
#   terminal_display_test.sh PROGRAM COLOUR picture
#       160 x 50 pane: exit status 0; mid-run the pane is on the alternate
#       screen with the cursor hidden and shows the picture (cells lit in
#       COLOUR, green or bluewhite, all inside the centred 4:3 area of 131 x
#       49 cells above the last row), and shrunk to 120 x 30 the picture
#       moves into the area of 77 x 29 cells there; afterwards the pane, back
#       at its size, shows exactly what it showed before, with the cursor
#       back where it was and the terminal modes unchanged.
#   terminal_display_test.sh PROGRAM COLOUR interrupt
#       Ctrl+C typed into the pane mid-run, then SIGTERM sent to a second
#       run: exit statuses 130 and 143, the pane and its modes as before.
#   terminal_display_test.sh PROGRAM COLOUR refused
#       A pane one column too narrow, one row too short, and TERM=dumb: the
#       program's own failure path with exit status 1 and the pane left
#       alone but for that. For wavemesh, the exact two lines on standard
#       output; for bobtrail, its one line on standard error.
#   terminal_display_test.sh PROGRAM COLOUR keys
#       Keys typed into the pane mid-run: other keys (a letter, an arrow)
#       are swallowed without echo, q and Esc end runs with status 130, and
#       bursts of 300 Right arrows and 100 F4 keys are read as just those;
#       p pauses: the position on the last row stands still and the process
#       sleeps, and p again resumes, the run then ending with status 0; s
#       saves a PNG of the picture in COLOUR, said on standard error once the
#       terminal is given back. After each run the pane and its modes are as
#       before.
#   terminal_display_test.sh PROGRAM COLOUR player VGACAP
#       The player's keys, read back from the status row: pause, the keys'
#       help shown and gone (the pane as before), a step
#       forward and back (one retrace each), 5 s on, faster and normal
#       speed, loop on and off, the last picture; there, paused, s saves the
#       very picture VGACAP records as the last one, and the terminal was
#       taken and given back once for all the runs. For wavemesh, paused
#       in its opening pause, the picture area is black while the status
#       row shows the position. The run ends with status 0 once resumed.
#
# Runs go to the terminal (VGADEMOS_DISPLAY=terminal), whatever else this
# build can show. Prints the wall time of each run and the bytes the pane
# received.
# Needs tmux and perl; runs with no standard input.
set -u
# tmux keeps the pane's symbols only in a UTF-8 locale; C.UTF-8 is always
# there on Debian.
export LC_ALL=C.UTF-8
program=$1
colour=$2
check=$3
vgacap=${4:-}
name=$(basename "$program")
here=$(cd "$(dirname "$0")" && pwd)
# Well into graphics mode: past wavemesh's 3 s pause; bobtrail draws at once.
if [ "$name" = wavemesh ]; then graphics_s=4.5; else graphics_s=1.5; fi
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
    env -u DISPLAY -u WAYLAND_DISPLAY VGADEMOS_DISPLAY=terminal "$@" bash "$work/pane.sh" "$work/$session" "$program" "$runs"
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

# The picture must lie in the 4:3 area of a 160 x 50 pane above its last
# row: 131 columns from column 14.
first_col=14
end_col=145

# The status row of SESSION (the last of ROWS rows).
status_row() { tmx "$1" capture-pane -p -S $(($2 - 1)) -E $(($2 - 1)); }
# Waits up to 3 s for the status row of SESSION to match the extended
# regular expression PATTERN; prints the row either way.
wait_status() {
  local session=$1 rows=$2 pattern=$3 row
  for _ in $(seq 1 60); do
    row=$(status_row "$session" "$rows")
    if echo "$row" | grep -Eq -- "$pattern"; then
      echo "$row"
      return 0
    fi
    sleep 0.05
  done
  echo "$row"
  return 1
}
# The position a status row shows, in hundredths of a second.
position_of() {
  local p
  p=$(echo "$1" | sed -nE 's|^ *([0-9]+)\.([0-9][0-9]) s / .*|\1\2|p')
  echo $((10#${p:-0}))
}
# The CPU time of process PID so far, in microseconds.
cpu_us() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns / 1000 }'; }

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
  # the 77 x 29 area from column 21; then the pane gets its size back.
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
  read -r _ lit _ matching _ outside <<<"$(perl "$here/pane_colours.pl" "$colour" 21 98 <"$work/pic/resized")"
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
  go int 1
  sleep "$graphics_s"
  tmx int send-keys C-c
  status=$(status_of int 1)
  [ "$status" = 130 ] || fail "Ctrl+C: exit status $status, expected 130"
  check_restored int 1 "after Ctrl+C"
  go int 2
  sleep "$graphics_s"
  kill -TERM "$(cat "$work/int/pid")"
  status=$(status_of int 2)
  [ "$status" = 143 ] || fail "SIGTERM: exit status $status, expected 143"
  check_restored int 2 "after SIGTERM"
  ;;
keys)
  mkdir -p "$work/shots"
  start keys 160 50 4 VGADEMOS_SCREENSHOT_DIR="$work/shots"
  tmx keys capture-pane -e -p >"$work/keys/before"
  cursor keys >"$work/keys/cursor"
  for run in 1 2; do
    go keys $run
    sleep "$graphics_s"
    tmx keys send-keys x Up
    if [ $run = 1 ]; then
      # Bursts of escape sequences, paused: 300 Right arrows go to the last
      # picture and 100 F4 keys do nothing; neither is read as Esc or s.
      tmx keys send-keys p
      tmx keys send-keys -N 300 Right
      tmx keys send-keys -N 100 F4
      sleep 0.5
      row=$(status_row keys 50)
      echo "after the bursts: '$row'"
      [ -e "/proc/$(cat "$work/keys/pid")" ] || fail "the bursts of Right and F4 ended the run"
      length=$(echo "$row" | sed -nE 's|^ *[0-9.]+ s / ([0-9]+)\.([0-9][0-9]) s.*|\1\2|p')
      { echo "$row" | grep -q '❚❚ paused' && [ "$(position_of "$row")" -ge $((10#${length:-0} - 1)) ]; } ||
        fail "after 300 Right arrows, paused, not at the last picture: '$row'"
      [ -z "$(find "$work/shots" -name '*.png')" ] || fail "the F4 keys took a screenshot"
    fi
    sleep 0.3
    if [ $run = 1 ]; then tmx keys send-keys q; else tmx keys send-keys Escape; fi
    status=$(status_of keys $run)
    [ "$status" = 130 ] || fail "run $run: exit status $status after q or Esc, expected 130"
    check_restored keys $run "after q or Esc"
  done
  # Pause: the machine's clock, as the status row shows it, stands still
  # and the process sleeps, until p again.
  go keys 3
  sleep "$graphics_s"
  tmx keys send-keys p
  row=$(wait_status keys 50 'paused') || fail "pause: the status row shows '$row'"
  pid=$(cat "$work/keys/pid")
  cpu_before=$(cpu_us "$pid")
  sleep 1.5
  cpu_after=$(cpu_us "$pid")
  later=$(status_row keys 50)
  echo "paused at '$row': $((cpu_after - cpu_before)) us of CPU in 1.5 s of the pause"
  [ "$(position_of "$row")" -gt 0 ] && [ "$(position_of "$row")" = "$(position_of "$later")" ] ||
    fail "pause: the position moved from '$row' to '$later'"
  [ $((cpu_after - cpu_before)) -lt 20000 ] || fail "pause: $((cpu_after - cpu_before)) us of CPU in 1.5 s of pause"
  # Resumed, and then played out at 8 x: what follows is not about the pace.
  tmx keys send-keys p ] ] ]
  status=$(status_of keys 3)
  [ "$status" = 0 ] || fail "pause: exit status $status after resuming, expected 0"
  check_restored keys 3 "after the pause"
  # Screenshot.
  go keys 4
  sleep "$graphics_s"
  sleep 0.5
  tmx keys send-keys s
  sleep 0.5
  tmx keys send-keys q
  status=$(status_of keys 4)
  [ "$status" = 130 ] || fail "screenshot run: exit status $status after q, expected 130"
  check_restored keys 4 "after the screenshot"
  echo "standard error: $(cat "$work/keys/stderr.4")"
  shots=$(find "$work/shots" -name "$name-*.png")
  [ "$(echo "$shots" | grep -c .)" = 1 ] || fail "expected one screenshot, found '$shots'"
  grep -q "^$name: screenshot saved to '$shots'\$" "$work/keys/stderr.4" || fail "no 'saved to' line on standard error"
  if [ -n "$shots" ]; then
    # Lit pixels in the program's colours: light green (85, 255, 85) for
    # wavemesh; shades of blue to white (r = g <= b) for bobtrail.
    read -r lit matching < <(convert "$shots" -format %c histogram:info:- |
      sed -E 's/^ *([0-9]+): *\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/' |
      awk -v c="$colour" '$2 + $3 + $4 > 0 { lit += $1; if (c == "green" ? ($2 == 85 && $3 == 255 && $4 == 85) : ($2 == $3 && $3 <= $4)) m += $1 }
                          END { print lit + 0, m + 0 }')
    echo "screenshot: $(identify -format '%w x %h' "$shots"), $lit pixels lit, $matching of them $colour"
    [ "$lit" -ge 1000 ] && [ "$matching" = "$lit" ] || fail "the screenshot does not show the picture in $colour"
  fi
  ;;
player)
  [ -x "$vgacap" ] || { echo "player needs vgacap"; exit 2; }
  mkdir -p "$work/shots"
  start play 160 50 1 VGADEMOS_SCREENSHOT_DIR="$work/shots"
  tmx play capture-pane -e -p >"$work/play/before"
  cursor play >"$work/play/cursor"
  go play 1
  # Paused 1 s in: for wavemesh inside its opening pause in text mode.
  sleep 1
  tmx play send-keys p
  row=$(wait_status play 50 'paused') || fail "p: the status row shows '$row'"
  paused_at=$(position_of "$row")
  echo "paused: '$row'"
  if [ "$name" = wavemesh ]; then
    tmx play capture-pane -e -p -E 48 >"$work/play/black"
    read -r _ lit _ <<<"$(perl "$here/pane_colours.pl" "$colour" 0 160 <"$work/play/black")"
    [ "$lit" = 0 ] || fail "in the opening pause $lit cells of the picture area are lit"
  fi
  # The keys' help over the picture, and gone again: the picture as before
  # (cell for cell as it shows: a space's foreground and a symbol or its
  # complement with the colours swapped show alike).
  perl "$here/pane_cells.pl" < <(tmx play capture-pane -e -p) >"$work/play/no-help"
  tmx play send-keys h
  sleep 0.3
  tmx play capture-pane -p | grep -q 'pause / resume' || fail "h: no help on the pane"
  tmx play send-keys h
  sleep 0.3
  perl "$here/pane_cells.pl" < <(tmx play capture-pane -e -p) >"$work/play/help-gone"
  cmp -s "$work/play/no-help" "$work/play/help-gone" || {
    fail "h twice: the pane does not show what it showed before the help"
    diff "$work/play/no-help" "$work/play/help-gone" | head -4
  }
  # One retrace is 1/70.086 s: a step forward goes to the next, three more
  # move the position by 4 or 5 hundredths, three back return exactly.
  tmx play send-keys .
  sleep 0.3
  first=$(position_of "$(status_row play 50)")
  [ "$first" -ge "$paused_at" ] && [ "$first" -le $((paused_at + 2)) ] || fail "step forward from $paused_at: at $first"
  tmx play send-keys . . .
  sleep 0.3
  row=$(status_row play 50)
  stepped=$(position_of "$row")
  [ "$stepped" -ge $((first + 4)) ] && [ "$stepped" -le $((first + 5)) ] || fail "three steps forward from $first: '$row'"
  tmx play send-keys , , ,
  sleep 0.3
  row=$(status_row play 50)
  back=$(position_of "$row")
  [ "$back" = "$first" ] || fail "three steps back from $stepped: '$row', expected $first"
  # 5 s on, paused still.
  tmx play send-keys Right
  target=$((back + 500))
  row=$(wait_status play 50 "^ *$(printf '%d.%02d' $((target / 100)) $((target % 100))) s / .*paused") ||
    fail "Right from $back: the status row shows '$row'"
  # Faster twice, then normal speed; loop on.
  tmx play send-keys ] ]
  row=$(wait_status play 50 'paused +4 ×') || fail "] ]: the status row shows '$row'"
  tmx play send-keys BSpace
  row=$(wait_status play 50 'paused *[^ ×]*$|paused +█|paused +░') || fail "Backspace: the status row shows '$row'"
  echo "$row" | grep -q '×' && fail "Backspace: the speed is still shown in '$row'"
  tmx play send-keys r
  row=$(wait_status play 50 'paused +loop') || fail "r: the status row shows '$row'"
  # The last picture, paused: the screenshot is the last picture vgacap
  # records.
  tmx play send-keys End
  length=$(echo "$row" | sed -nE 's|^ *[0-9.]+ s / ([0-9]+)\.([0-9][0-9]) s.*|\1\2|p')
  row=$(wait_status play 50 "^ *$(printf '%d.%02d' $((10#$length / 100)) $((10#$length % 100))) s / |^ *$(printf '%d.%02d' $(((10#$length - 1) / 100)) $(((10#$length - 1) % 100))) s / ") ||
    fail "End: the status row shows '$row', the length is $length"
  sleep 0.3
  tmx play send-keys s
  sleep 0.5
  echo "at the end: '$row'"
  tmx play send-keys r
  wait_status play 50 'paused +█+ *$|paused +[^l]*$' >/dev/null || fail "r again: loop still on in '$(status_row play 50)'"
  tmx play send-keys p
  status=$(status_of play 1)
  [ "$status" = 0 ] || fail "exit status $status after resuming at the end, expected 0"
  check_restored play 1 "after the player's keys"
  # The steps back ran the program again, on the same screen: the terminal
  # was taken once and given back once.
  taken=$(grep -o $'\033\[?1049h' "$work/play/bytes" | wc -l)
  given=$(grep -o $'\033\[?1049l' "$work/play/bytes" | wc -l)
  [ "$taken $given" = "1 1" ] || fail "the terminal was taken $taken and given back $given times in one play"
  shots=$(find "$work/shots" -name "$name-*.png")
  [ "$(echo "$shots" | grep -c .)" = 1 ] || fail "expected one screenshot, found '$shots'"
  if [ -n "$shots" ]; then
    mkdir "$work/frames"
    "$vgacap" "$name" --png-dir "$work/frames" >/dev/null 2>&1 || fail "vgacap $name --png-dir failed"
    last=$(find "$work/frames" -name 'frame-*.png' | sort | tail -1)
    differ=$(compare -metric AE "$shots" "$last" null: 2>&1)
    echo "the screenshot at the end and vgacap's last picture differ in ${differ} pixels"
    [ "$differ" = 0 ] || fail "the screenshot at the end is not vgacap's last picture: $differ pixels differ"
  fi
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
