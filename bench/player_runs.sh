#!/usr/bin/env bash
# The player in a real window, on an X server of this script's own (Xvfb,
# with openbox): how soon a seek or a step back shows its picture, the pace
# and the pictures a second at 8 x, the CPU of a paused run, and a whole
# run at 1 x against its ideal length. Prints a Markdown table.
#
#   bench/player_runs.sh [BUILD_DIR]      (default: build/release)
#
# The window notes each command and each picture it shows with the time
# (VGADEMOS_SCREEN_LOG=1); a key's latency is from the window taking the
# key to the picture being in the window (the X server's delivery of the
# key comes before). Needs xvfb-run, openbox and xdotool.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
if [ -z "${VGADEMOS_BENCH_X:-}" ]; then
  VGADEMOS_BENCH_X=1 exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24" "$0" "$build"
fi
work=$(mktemp -d)
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
openbox --config-file /dev/null >/dev/null 2>&1 &
wm=$!
sleep 0.5
export VGADEMOS_DISPLAY=window VGADEMOS_SCREEN_LOG=1

# start NAME: the demo in the background ($pid), its window focused.
start() {
  "$build/$1/$1" >/dev/null 2>"$work/err" </dev/null &
  pid=$!
  wid=$(timeout 10 xdotool search --sync --name "^$1\$" | head -1)
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
}
# CPU seconds of $pid so far.
cpu_s() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f\n", ($14 + $15) / hz }' "/proc/$pid/stat"; }
# From each command to the next picture or black, in ms: "median max".
latencies() {
  awk '$2 == "command" { t = $5; pending = 1 } ($2 == "present" || $2 == "black") && pending { print $5 - t; pending = 0 }' "$work/err" |
    sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f\n", v[int((NR + 1) / 2)], v[NR] }'
}
row() { printf '| %s | %s | %s |\n' "$@"; }

echo "| figure | aim | measured |"
echo "| --- | --- | --- |"
for name in wavemesh bobtrail; do
  # Seeks anywhere and steps back, while paused.
  start "$name"
  sleep 3.5
  xdotool key space
  sleep 0.3
  : >"$work/err"
  for key in 5 End comma comma Left 7 Home 9 comma 2 shift+Left 8 j 6 comma; do
    xdotool key "$key"
    sleep 0.3
  done
  read -r median max < <(latencies)
  row "$name: key to picture, 15 seeks and steps back while paused" "<= 30 ms" "median $median ms, max $max ms"
  # CPU while paused.
  before=$(cpu_s)
  sleep 5
  after=$(cpu_s)
  row "$name: CPU over 5 s paused" "none measurable" "$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.3f s", a - b }')"
  kill -TERM "$pid"
  wait "$pid" || true

  # 8 x from the start: the run's wall length and pictures a second.
  case "$name" in wavemesh) ideal=7.2947 ;; bobtrail) ideal=15.00 ;; esac
  start "$name"
  xdotool key bracketright bracketright bracketright
  t0=$(date +%s%N)
  wait "$pid" || true
  t1=$(date +%s%N)
  awk -v t0="$t0" -v t1="$t1" -v ideal="$ideal" -v name="$name" '
    $2 == "present" { n++; if (first == "") first = $5; last = $5 }
    END {
      wall = (t1 - t0) / 1e9
      printf "| %s: 8 x, whole run | %.3f s (ideal / 8), <= 70 pictures a second | %.3f s from the keys, %d pictures, %.1f a second |\n",
        name, ideal / 8, wall, n, n / ((last - first) / 1000)
    }' "$work/err"

  # 1 x, whole run: wall and CPU.
  start "$name"
  t0=$(date +%s%N)
  while kill -0 "$pid" 2>/dev/null; do
    cpu=$(cpu_s)
    sleep 0.05
  done
  wait "$pid" || true
  t1=$(date +%s%N)
  first=$(awk '$2 == "present" { print $5; exit }' "$work/err")
  lastp=$(awk '$2 == "present" { t = $5 } END { print t }' "$work/err")
  row "$name: 1 x, whole run" "wall within 0.2 % of $ideal s" \
    "$(awk -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.3f s", (t1 - t0) / 1e9 }') from the window's appearance (process start to exit), first to last picture $(awk -v a="$first" -v b="$lastp" 'BEGIN { printf "%.3f s", (b - a) / 1000 }'), CPU ${cpu} s (sampled to the last 50 ms)"
done
