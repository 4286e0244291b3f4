#!/usr/bin/env bash
# Whole runs on the terminal display, in a tmux pane of a server of this
# script's own with no window system: wall time against the ideal, CPU time,
# and the bytes the pane received (in all, per second of the run, and per
# update at 35 updates a second), then the same frames through chafa's own
# command-line tool at the same size and colour mode, for comparison.
# Prints a Markdown table.
#
#   bench/terminal_runs.sh [BUILD_DIR [COLS ROWS]]   (default: build/release, 160 50)
#
# Needs tmux, GNU time (/usr/bin/time, package time), and for the
# comparison chafa (package chafa) and the build's vgacap for the frames.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cols=${2:-160}
rows=${3:-50}
work=$(mktemp -d)
socket="vgademos-termruns-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# ideal seconds of each run: wavemesh's 3 s pause and 301 retraces at
# 70.086 Hz; bobtrail's 5000 waits of 3 ms (its drawing comes on top).
declare -A ideal=([wavemesh]=7.295 [bobtrail]=15.000)

echo "| program | wall s | ideal s | over ideal | CPU user+sys s | bytes | bytes/s in graphics | bytes/update |"
echo "|---|---|---|---|---|---|---|---|"
for program in wavemesh bobtrail; do
  rm -f "$work/done" "$work/bytes"
  tmux -L "$socket" -f /dev/null new-session -d -s run -x "$cols" -y "$rows" \
    env -u DISPLAY -u WAYLAND_DISPLAY VGADEMOS_DISPLAY=terminal bash -c \
    "while [ ! -e '$work/go' ]; do sleep 0.02; done
     /usr/bin/time -f '%e %U %S' -o '$work/time' '$build/$program/$program'
     touch '$work/done'; exec sleep 600"
  tmux -L "$socket" pipe-pane -o -t run "cat >>'$work/bytes'"
  : >"$work/go"
  while [ ! -e "$work/done" ]; do sleep 0.1; done
  sleep 0.3
  tmux -L "$socket" kill-server
  rm -f "$work/go"
  read -r wall user sys <"$work/time"
  bytes=$(stat -c %s "$work/bytes")
  # Graphics time: wavemesh's 301 retraces follow its 3 s pause.
  graphics=$(awk -v p="$program" -v w="$wall" 'BEGIN { print (p == "wavemesh" ? w - 3 : w) }')
  awk -v p="$program" -v w="$wall" -v i="${ideal[$program]}" -v u="$user" -v s="$sys" -v b="$bytes" -v g="$graphics" \
    'BEGIN { printf "| %s | %.3f | %.3f | %+.2f %% | %.2f | %d | %.0f | %.0f |\n", p, w, i, (w / i - 1) * 100, u + s, b, b / g, b / (g * 35.043) }'
done

if command -v chafa >/dev/null && [ -x "$build/tools/vgacap/vgacap" ]; then
  echo
  # The picture area the display uses on this terminal.
  size=$(awk -v c="$cols" -v r="$rows" 'BEGIN { if (c * 3 >= r * 8) { w = int((r * 8 + 1) / 3); h = r } else { w = c; h = int((c * 3 + 4) / 8) } print w "x" h }')
  echo "chafa's own tool on the same frames (every other picture shown, as the display sends them),"
  echo "$size cells, 240 colours, the display's symbols, one thread, work 5 (the display's 0.5):"
  echo
  echo "| program | frames | CPU user+sys s | bytes | bytes/frame |"
  echo "|---|---|---|---|---|"
  for program in wavemesh bobtrail; do
    mkdir -p "$work/$program"
    "$build/tools/vgacap/vgacap" "$program" --png-dir "$work/$program" --force >/dev/null
    ls "$work/$program"/frame-*.png | awk 'NR % 2 == 1' >"$work/list"
    frames=$(wc -l <"$work/list")
    /usr/bin/time -f '%U %S' -o "$work/time" \
      xargs -a "$work/list" chafa --format symbols --colors 240 --size "$size" --stretch \
      --symbols block+border+diagonal+space-wide-inverted --dither none --preprocess off \
      --polite on --animate off --threads 1 --work 5 >"$work/out"
    read -r user sys <"$work/time"
    bytes=$(stat -c %s "$work/out")
    awk -v p="$program" -v f="$frames" -v u="$user" -v s="$sys" -v b="$bytes" \
      'BEGIN { printf "| %s | %d | %.2f | %d | %.0f |\n", p, f, u + s, b, b / f }'
  done
fi
