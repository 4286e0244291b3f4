#!/usr/bin/env bash
# Whole runs in a real window, on an X server of this script's own (Xvfb):
# wall time against the ideal, CPU time and peak memory of each demo, and
# of SDL alone presenting the same number of frames of the same size in a
# window of the same size (bench/sdl_present_only), plus the X server's own
# CPU time during each run. Prints a Markdown table.
#
#   bench/window_runs.sh [BUILD_DIR]      (default: build/release)
#
# Needs Xvfb (xvfb) and GNU time (/usr/bin/time, package time).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
for program in wavemesh/wavemesh bobtrail/bobtrail bench/sdl_present_only; do
  if [ ! -x "$build/$program" ]; then
    echo "window_runs.sh: $build/$program is not built" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "window_runs.sh: needs GNU time (/usr/bin/time, Debian package time)" >&2
  exit 1
fi

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd makes the server pick a free display number and report it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "window_runs.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
export VGADEMOS_DISPLAY=window

# CPU seconds the X server has used so far.
server_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$server/stat"
}

echo "| run | ideal wall (s) | wall (s) | user CPU (s) | system CPU (s) | peak RSS (MiB) | X server CPU (s) |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
measure() {
  local label=$1 ideal=$2
  shift 2
  local before after
  before=$(server_cpu)
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "window_runs.sh: $label failed:" >&2
    cat "$work/stderr" >&2
    exit 1
  }
  after=$(server_cpu)
  read -r wall user sys rss <"$work/time"
  printf '| %s | %s | %s | %s | %s | %.1f | %.2f |\n' "$label" "$ideal" "$wall" "$user" "$sys" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v a="$after" -v b="$before" 'BEGIN { print a - b }')"
}

# wavemesh: the 3 s pause, then 301 refreshes. bobtrail: 5000 waits of
# 3 ms (its drawing adds a little); its window shows about 15 s of
# refreshes, so SDL alone presents as many 320 x 200 frames.
measure "wavemesh" "7.29" "$build/wavemesh/wavemesh"
measure "SDL alone, 301 frames 640x350, renderer" "4.29" \
  "$build/bench/sdl_present_only" --frames 301 --size 640x350 --mode renderer
measure "SDL alone, 301 frames 640x350, window surface" "4.29" \
  "$build/bench/sdl_present_only" --frames 301 --size 640x350 --mode surface
measure "bobtrail" "15.00 + drawing" "$build/bobtrail/bobtrail"
measure "SDL alone, 1051 frames 320x200, renderer" "15.00" \
  "$build/bench/sdl_present_only" --frames 1051 --size 320x200 --mode renderer
measure "SDL alone, 1051 frames 320x200, window surface" "15.00" \
  "$build/bench/sdl_present_only" --frames 1051 --size 320x200 --mode surface
