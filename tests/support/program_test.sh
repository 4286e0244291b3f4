# What the scripts that run the built programs as a user would share; they
# source it after reading their arguments:
#
#   . "$(dirname "$0")/../support/program_test.sh"
#
# It makes $work, a fresh directory removed on exit, and gives:
#
#   fail MESSAGE           counts a failed check and says what failed
#   finish                 reports the checks, exits 1 if any failed
#
# However the script ends (its own exit 0, falling off its end, a function
# of its own called `finish` that shadows this one), a check that failed
# makes it exit non-zero: the exit trap sees to that.
#   now_ms                 the wall clock in milliseconds
#   wait_for FILE MS       waits up to MS ms for FILE to appear; 1 if not
#   on_exit COMMAND...     runs COMMAND when the script exits, before $work
#                          is removed
#   in_own_x_server ARGS   runs this script again, with ARGS, inside an X
#                          server of its own (xvfb-run, 1280 x 1024 x 24);
#                          returns at once when already inside one
#   window_histogram NAME FILE
#                          the colour histogram ("count: (r,g,b) ...", 16-bit
#                          components) of the window called NAME, into FILE,
#                          retrying for 3 s while the window is not up yet
#   start_window_manager   openbox on this X server, as on a desktop (stopped
#                          on exit), once it has announced itself
#   window_geometry ID     the place and size of window ID on the screen,
#                          "X Y W H"
#   find_window NAME SECONDS [XDOTOOL_SEARCH_OPTIONS...]
#                          prints the id of the first window called exactly
#                          NAME, looking again every 50 ms for up to SECONDS;
#                          nothing, and 1, if none appears; with
#                          `--all --pid PID`, only a window of that process
#                          (not one of a run that has just ended)
#   tmux_pane SOCKET SESSION COLS ROWS BYTES COMMAND...
#                          a detached tmux session of that size on a server
#                          of its own (stopped on exit) running COMMAND,
#                          everything the pane receives appended to BYTES
#
# Needs xvfb-run (xvfb, xauth) and import (imagemagick) for the window
# helpers, tmux for the pane.

work=$(mktemp -d)
failures=0
exit_commands=()

on_exit() { exit_commands+=("$*"); }
run_exit_commands() {
  local status=$? command
  for command in "${exit_commands[@]}"; do eval "$command"; done
  rm -rf "$work"
  if [ "$failures" -ne 0 ] && [ "$status" -eq 0 ]; then
    echo "$failures check(s) failed, yet the script was ending with status 0"
    exit 1
  fi
}
trap run_exit_commands EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

now_ms() { date +%s%3N; }

wait_for() {
  local file=$1 limit_ms=$2 start
  start=$(now_ms)
  while [ ! -e "$file" ]; do
    [ $(($(now_ms) - start)) -lt "$limit_ms" ] || return 1
    sleep 0.05
  done
}

in_own_x_server() {
  [ -z "${VGADEMOS_TEST_X_SERVER:-}" ] || return 0
  rm -rf "$work"
  # A random first server number keeps parallel test runs from racing for
  # the same display; -a still moves on when that one is taken.
  VGADEMOS_TEST_X_SERVER=1 exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" "$0" "$@"
}

window_histogram() {
  local name=$1 file=$2 tries=0
  until timeout 10 import -window "$name" -format %c histogram:info:- >"$file" 2>"$work/import_err"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 30 ]; then
      cat "$work/import_err"
      return 1
    fi
    sleep 0.1
  done
}

start_window_manager() {
  openbox --config-file /dev/null >/dev/null 2>&1 &
  on_exit "kill $! 2>/dev/null"
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                          /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# xdotool walks the whole window tree and gives up on the first window that
# goes away under it (a window manager's frame, the window of a run just
# ended, a toolkit's short-lived helper window): one failed search says
# nothing, so it is asked again.
find_window() {
  local name=$1 seconds=$2 start id
  shift 2
  start=$(now_ms)
  while :; do
    id=$(xdotool search "$@" --name "^$name\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ $(($(now_ms) - start)) -lt $((seconds * 1000)) ] || return 1
    sleep 0.05
  done
}

tmux_pane() {
  local socket=$1 session=$2 cols=$3 rows=$4 bytes=$5
  shift 5
  on_exit "tmux -L '$socket' kill-server 2>/dev/null"
  tmux -L "$socket" -f /dev/null new-session -d -s "$session" -x "$cols" -y "$rows" "$@"
  tmux -L "$socket" pipe-pane -o -t "$session" "cat >>'$bytes'"
}
