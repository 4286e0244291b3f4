#!/usr/bin/env bash
# vgacap's GIFs beside `gifsicle -O3` run on each of them, in bytes, for
# both demos and both --gif-timing modes; and whether gifsicle's file shows
# the same pictures for the same times (ffmpeg's decoder, frame by frame,
# pixels and timestamps). vgacap's own file should be no larger.
#
#   bench/gif_size.sh [BUILD_DIR]     (default: build/release)
#
# Needs gifsicle and ffmpeg.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
vgacap=$build/tools/vgacap/vgacap
[ -x "$vgacap" ] || { echo "gif_size.sh: $vgacap is not built" >&2; exit 1; }
for tool in gifsicle ffmpeg; do
  command -v "$tool" >/dev/null || { echo "gif_size.sh: needs $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames() { ffmpeg -v error -i "$1" -f framemd5 - | grep -v '^#' | md5sum; }

printf '| program | timing | vgacap | gifsicle -O3 of it | vgacap / gifsicle | same frames |\n'
printf '| --- | --- | ---: | ---: | ---: | --- |\n'
larger=0
for program in wavemesh bobtrail; do
  for timing in browser exact; do
    ours=$work/$program.$timing.gif
    theirs=$work/$program.$timing.O3.gif
    "$vgacap" "$program" --gif "$ours" --gif-timing "$timing" >/dev/null
    gifsicle -O3 "$ours" -o "$theirs"
    a=$(stat -c %s "$ours")
    b=$(stat -c %s "$theirs")
    same=no
    [ "$(frames "$ours")" = "$(frames "$theirs")" ] && same=yes
    (( a > b )) && larger=1
    printf '| %s | %s | %d | %d | %.4f | %s |\n' "$program" "$timing" "$a" "$b" "$(echo "$a / $b" | bc -l)" "$same"
  done
done
exit "$larger"
