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
# key comes before). Needs xvfb-run, openbox, xdotool and GNU time.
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

  # 8 x from the start: the pace between the pictures shown (retraces of
  # the program's time per wall second) and the pictures a second.
  case "$name" in wavemesh) ideal=7.2947 ;; bobtrail) ideal=15.00 ;; esac
  start "$name"
  xdotool key bracketright bracketright bracketright
  wait "$pid" || true
  awk -v name="$name" '
    $2 == "command" { n_commands++ }
    $2 == "present" && n_commands >= 3 { if (n == 0) { r0 = $3; t0 = $5 } n++; r1 = $3; t1 = $5 }
    END {
      s = (t1 - t0) / 1000; period = 14368000000 / 1007 / 1e9
      printf "| %s: 8 x | pace 8 x, <= 70.086 pictures a second | pace %.3f x over %d pictures, %.1f pictures a second |\n",
        name, (r1 - r0) * period / s, n, (n - 1) / s
    }' "$work/err"

  # 1 x, whole run: the process's wall and CPU, and within the run, the
  # window's opening to its last picture against the retrace it shows.
  : >"$work/err"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$build/$name/$name" >/dev/null 2>"$work/err" </dev/null
  read -r wall user sys <"$work/time"
  paced=$(awk '$2 == "open" { t0 = $5 } $2 == "present" { r = $3; t = $5 }
    END { ideal = r * 14368000000 / 1007 / 1e9; printf "%.4f s for %.4f s (%+.2f %%)", (t - t0) / 1000, ideal, ((t - t0) / 1000 / ideal - 1) * 100 }' "$work/err")
  row "$name: 1 x, whole run" "wall within 0.2 % of $ideal s; CPU within 10 % of before" \
    "process $wall s wall, $user + $sys s CPU; window open to last picture $paced"
done
