#!/usr/bin/env bash
# Side-by-side pictures of what the terminal display shows, as a person sees
# it: the same moment of each demo drawn in character cells by one or more
# builds, each shown in a real terminal (xterm, DejaVu Sans Mono, 160 x 50
# cells, 256 colours, under an X server of this script's own) and
# screenshotted, beside the picture the program drew.
#
#   bench/terminal_pictures.sh OUT_DIR BUILD_DIR [BUILD_DIR...]
#
# $MODE is the colour mode the cells are made for: 240 (the default), 16,
# 8 (bright colours as bold, as xterm shows them) or truecolor; a mode
# other than 240 is named in the files, terminal-wavemesh-16.png.
#
# Writes OUT_DIR/terminal-wavemesh.png (update 100 of 151) and
# OUT_DIR/terminal-bobtrail.png (update 400 of 526): the program's picture,
# then each build's cells, left to right, each labelled with its build
# directory's name or $LABELS (one label a build, separated by commas).
# Each build needs bench/terminal_render_bench; the first also
# tools/vgacap/vgacap. Needs Xvfb, xterm, xdotool and ImageMagick.
set -euo pipefail

out=${1:?usage: terminal_pictures.sh OUT_DIR BUILD_DIR [BUILD_DIR...]}
shift
(($# > 0)) || { echo "usage: terminal_pictures.sh OUT_DIR BUILD_DIR [BUILD_DIR...]" >&2; exit 2; }
builds=("$@")
IFS=, read -r -a labels <<<"${LABELS:-}"
work=$(mktemp -d)
display=:$((200 + $$ % 500))
Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

mode=${MODE:-240}
suffix=$([ "$mode" = 240 ] && echo "" || echo "-$mode")
# The picture area of a 160 x 50 terminal above its status row: 131 x 49
# cells from column 14, 8 x 17 pixels each in this font.
cell_w=8 cell_h=17 first_col=14 cols=131 rows=49
area="$((cols * cell_w))x$((rows * cell_h))+$((first_col * cell_w))+0"

# shoot ANS PNG: the cells of ANS (a screen's worth, from a cleared screen)
# in the terminal, cropped to the picture area.
shoot() {
  { printf '\033[?25l'; cat "$1"; } >"$1.shown"
  DISPLAY=$display xterm -geometry 160x50+0+0 -fa 'DejaVu Sans Mono' -fs 10 -bg black -fg white -b 0 -bw 0 +sb \
    -e sh -c "cat '$1.shown'; sleep 60" &
  local term=$! window=
  for _ in $(seq 50); do
    window=$(DISPLAY=$display xdotool search --class xterm 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 1  # drawn
  DISPLAY=$display import -window "$window" "$work/window.png"
  kill "$term" 2>/dev/null || true
  convert "$work/window.png" -crop "$area" +repage "$2"
}

label() {
  convert "$1" -gravity north -background black -splice 0x28 -fill white -font DejaVu-Sans -pointsize 18 \
    -annotate +0+4 "$2" "$1"
}

for pair in wavemesh:100 bobtrail:400; do
  program=${pair%:*} update=${pair#*:}
  # The program's own picture at that update (the display shows every
  # other retrace's picture), stretched to the picture area.
  mkdir -p "$work/$program"
  "${builds[0]}/tools/vgacap/vgacap" "$program" --png-dir "$work/$program" --force >/dev/null
  frame=$(printf '%s/frame-%05d.png' "$work/$program" $((2 * update + 1)))
  convert "$frame" -filter point -resize "$((cols * cell_w))x$((rows * cell_h))!" -type TrueColor "$work/picture.png"
  label "$work/picture.png" "the picture"
  panels=("$work/picture.png")
  for i in "${!builds[@]}"; do
    dump="$work/dump-$i"
    mkdir -p "$dump"
    "${builds[$i]}/bench/terminal_render_bench" "$program" 160 50 "$mode" --dump "$dump" "$update" >/dev/null
    # Builds before the renderer of the display's own named its dump for chafa.
    ans="$dump/cells.ans"
    [ -e "$ans" ] || ans="$dump/chafa-cells.ans"
    shoot "$ans" "$work/panel-$i.png"
    label "$work/panel-$i.png" "${labels[$i]:-$(basename "$(cd "${builds[$i]}/../.." && pwd)")/$(basename "${builds[$i]}")}"
    panels+=("$work/panel-$i.png")
  done
  convert "${panels[@]}" -background '#404040' -splice 8x0 +append -chop 8x0 +repage "$out/terminal-$program$suffix.png"
  echo "$out/terminal-$program$suffix.png"
done
