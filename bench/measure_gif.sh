#!/usr/bin/env bash
# Figures for vgacap's GIFs: wall time and peak memory of a whole capture on
# the virtual clock, the GIF's size beside gifsicle -O3 run on the same GIF,
# and ffmpeg making a GIF from the same pictures (the --png-dir frames, at
# the display's 70.086 Hz, rows scaled as vgacap does, with a palette made
# for the clip). Times are the median of RUNS runs.
#
#   bench/measure_gif.sh [BUILD_DIR] [RUNS]     (default: build/release, 5)
#
# Needs GNU time (/usr/bin/time), gifsicle and ffmpeg.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
vgacap=$build/tools/vgacap/vgacap
[ -x "$vgacap" ] || { echo "measure_gif.sh: $vgacap is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Prints "seconds kilobytes" of one run of the command.
measure() { /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1; cat "$work/time"; }

printf '%-9s %-34s %9s %9s %11s\n' program step seconds peak_MiB bytes
for program in wavemesh bobtrail; do
  rows=480
  [ "$program" = bobtrail ] && rows=240
  width=640
  [ "$program" = bobtrail ] && width=320

  : >"$work/t"
  : >"$work/m"
  for _ in $(seq "$runs"); do
    read -r s k < <(measure "$vgacap" "$program" --gif "$work/$program.gif" --gif-timing exact --force)
    echo "$s" >>"$work/t"
    echo "$k" >>"$work/m"
  done
  printf '%-9s %-34s %9s %9.1f %11d\n' "$program" "vgacap --gif --gif-timing exact" "$(median <"$work/t")" \
    "$(echo "$(median <"$work/m") / 1024" | bc -l)" "$(stat -c %s "$work/$program.gif")"

  read -r s k < <(measure gifsicle -O3 "$work/$program.gif" -o "$work/$program.O3.gif")
  printf '%-9s %-34s %9s %9.1f %11d\n' "$program" "gifsicle -O3 on that GIF" "$s" "$(echo "$k / 1024" | bc -l)" \
    "$(stat -c %s "$work/$program.O3.gif")"

  mkdir -p "$work/$program-frames"
  read -r s k < <(measure "$vgacap" "$program" --png-dir "$work/$program-frames" --force)
  printf '%-9s %-34s %9s %9.1f %11s\n' "$program" "vgacap --png-dir ($(ls "$work/$program-frames" | wc -l) frames)" "$s" \
    "$(echo "$k / 1024" | bc -l)" "-"

  : >"$work/t"
  for _ in $(seq "$runs"); do
    read -r s k < <(measure ffmpeg -y -loglevel error -framerate 70.086 -i "$work/$program-frames/frame-%05d.png" \
      -vf "scale=$width:$rows:flags=neighbor,split[a][b];[a]palettegen[p];[b][p]paletteuse" "$work/$program.ff.gif")
    echo "$s" >>"$work/t"
  done
  printf '%-9s %-34s %9s %9.1f %11d\n' "$program" "ffmpeg from the PNG frames" "$(median <"$work/t")" \
    "$(echo "$k / 1024" | bc -l)" "$(stat -c %s "$work/$program.ff.gif")"
done
