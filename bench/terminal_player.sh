#!/usr/bin/env bash
# The player in a terminal, in a tmux pane of a server of this script's own
# with no window system: the CPU a paused run takes, and how long a seek
# takes from the key to the picture of the moment on screen (read back from
# the status row, which is drawn in the same update as the picture). Prints a
# Markdown table. (bench/terminal_runs.sh has whole runs at 1 x.)
#
#   bench/terminal_player.sh [BUILD_DIR [COLS ROWS]]   (default: build/release, 160 50)
#
# Needs tmux.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cols=${2:-160}
rows=${3:-50}
work=$(mktemp -d)
socket="vgademos-termplayer-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }
status_row() { tmux -L "$socket" capture-pane -p -S $((rows - 1)) -E $((rows - 1)); }
# Milliseconds from now until the status row starts with position TEXT.
until_row() {
  local start=$1 text=$2
  for _ in $(seq 1 2000); do
    if status_row | grep -q "^ *$text s /"; then
      echo $(($(now_ms) - start))
      return
    fi
    sleep 0.002
  done
  echo never
}
cpu_us() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns / 1000 }'; }

echo "| program | paused: CPU in 3 s | seek forward to 90 % (free run) | seek back to 10 % (a new run) |"
echo "|---|---|---|---|"
for program in wavemesh bobtrail; do
  tmux -L "$socket" -f /dev/null new-session -d -s run -x "$cols" -y "$rows" \
    env -u DISPLAY -u WAYLAND_DISPLAY VGADEMOS_DISPLAY=terminal LC_ALL=C.UTF-8 bash -c \
    "'$build/$program/$program' & echo \$! >'$work/pid'; wait; exec sleep 600"
  sleep 4  # into graphics mode, past wavemesh's opening pause
  pid=$(cat "$work/pid")
  tmux -L "$socket" send-keys p
  sleep 0.5
  before=$(cpu_us "$pid")
  sleep 3
  paused_cpu=$(($(cpu_us "$pid") - before))
  # The positions of 90 % and 10 % of the run, as the status row shows them.
  length=$(status_row | sed -nE 's|^ *[0-9.]+ s / ([0-9]+)\.([0-9][0-9]) s.*|\1\2|p')
  length_ns=$((10#$length * 10000000))
  forward=() back=()
  for _ in 1 2 3 4 5; do
    for key in 9 1; do
      target=$(( (length_ns / 100 * (key * 10)) / 10000000 ))
      text=$(printf '%d\\.%02d' $((target / 100)) $((target % 100)))
      start=$(now_ms)
      tmux -L "$socket" send-keys "$key"
      took=$(until_row "$start" "$text")
      if [ "$key" = 9 ]; then forward+=("$took"); else back+=("$took"); fi
      sleep 0.3
    done
  done
  tmux -L "$socket" send-keys q
  sleep 0.5
  tmux -L "$socket" kill-server
  median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
  echo "| $program | $paused_cpu us | $(median "${forward[@]}") ms (of ${forward[*]}) | $(median "${back[@]}") ms (of ${back[*]}) |"
done
