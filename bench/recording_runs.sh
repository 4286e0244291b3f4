#!/usr/bin/env bash
# Figures for vgacap's recordings, each a whole run on the virtual clock:
# file size, wall time and peak memory of every output of both demos, and
# beside them the peers working from the same pictures at the same size
# and settings:
#   WebP   img2webp -lossless (each frame's own duration) on the PNG frames,
#          and gif2webp -min_size on the exact-timing GIF;
#   video  ffmpeg from the PNG frames with the encoder settings vgacap uses,
#          at 1007000/14368 frames a second (one picture a retrace);
# and a whole `vgacap wavemesh --video x.mp4 --size 1280x960` against the
# run's real length (3 s pause and 301 refreshes: 7.295 s).
# Prints a Markdown table; times are the median of RUNS runs (default 3).
# Peer times do not include making their input frames.
#
#   bench/recording_runs.sh [BUILD_DIR] [RUNS]     (default: build/release)
#
# Needs GNU time (/usr/bin/time), webp (img2webp, gif2webp, webpmux) and
# ffmpeg.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
vgacap=$build/tools/vgacap/vgacap
[ -x "$vgacap" ] || { echo "recording_runs.sh: $vgacap is not built" >&2; exit 1; }
for tool in /usr/bin/time img2webp gif2webp webpmux ffmpeg; do
  command -v "$tool" >/dev/null || { echo "recording_runs.sh: needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs the command RUNS times; sets seconds (median) and mib (peak RSS of
# the last run).
measure() {
  : >"$work/times"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
      { cat "$work/stderr" >&2; echo "recording_runs.sh: failed: $*" >&2; exit 1; }
    read -r s k <"$work/time"
    echo "$s" >>"$work/times"
  done
  seconds=$(median <"$work/times")
  mib=$(echo "scale=1; $k / 1024" | bc)
}

row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$(printf "%'d" "$3")" "$seconds" "$mib"; }

echo "| demo | output | bytes | seconds | peak MiB |"
echo "| --- | --- | ---: | ---: | ---: |"
for demo in wavemesh bobtrail; do
  if [ "$demo" = wavemesh ]; then size1=640x480 size2=1280x960; else size1=320x240 size2=640x480; fi
  d="$work/$demo"
  mkdir -p "$d/frames1" "$d/frames2"

  measure "$vgacap" "$demo" --gif "$d/browser.gif" --force
  row "$demo" "vgacap --gif (browser timing)" "$(stat -c %s "$d/browser.gif")"
  measure "$vgacap" "$demo" --gif "$d/exact.gif" --gif-timing exact --force
  row "$demo" "vgacap --gif --gif-timing exact" "$(stat -c %s "$d/exact.gif")"

  # WebP, $size1, beside its peers.
  measure "$vgacap" "$demo" --webp "$d/run.webp" --force
  row "$demo" "vgacap --webp ($size1)" "$(stat -c %s "$d/run.webp")"
  "$vgacap" "$demo" --png-dir "$d/frames1" --size "$size1" --force
  args=()
  n=0
  while read -r duration; do
    n=$((n + 1))
    args+=(-d "$duration" "$(printf '%s/frames1/frame-%05d.png' "$d" "$n")")
  done < <(webpmux -info "$d/run.webp" | awk '$1 ~ /^[0-9]+:$/ { print $7 }')
  measure img2webp -lossless -loop 0 "${args[@]}" -o "$d/img2webp.webp"
  row "$demo" "img2webp -lossless, the same $n frames" "$(stat -c %s "$d/img2webp.webp")"
  measure gif2webp -min_size "$d/exact.gif" -o "$d/gif2webp.webp"
  row "$demo" "gif2webp -min_size on the exact GIF" "$(stat -c %s "$d/gif2webp.webp")"

  # Videos, beside ffmpeg from the same pictures with the same settings.
  "$vgacap" "$demo" --png-dir "$d/frames2" --size "$size2" --force
  rate=1007000/14368
  for format in mp4 webm mkv; do
    if [ "$format" = mkv ]; then frames=frames1 size=$size1; else frames=frames2 size=$size2; fi
    measure "$vgacap" "$demo" --video "$d/run.$format" --force
    row "$demo" "vgacap --video .$format ($size)" "$(stat -c %s "$d/run.$format")"
    case $format in
      mp4) settings=(-c:v libx264 -preset veryfast -tune animation -crf 23 -pix_fmt yuv420p -threads 8) ;;
      webm) settings=(-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 36 -b:v 0 -row-mt 1 -pix_fmt yuv420p -threads 8) ;;
      mkv) settings=(-c:v ffv1 -level 3 -slices 4 -pix_fmt bgr0 -threads 8) ;;
    esac
    measure ffmpeg -y -loglevel error -framerate "$rate" -i "$d/$frames/frame-%05d.png" "${settings[@]}" \
      "$d/ffmpeg.$format"
    row "$demo" "ffmpeg from the same frames, .$format" "$(stat -c %s "$d/ffmpeg.$format")"
  done
done

measure "$vgacap" wavemesh --video "$work/x.mp4" --size 1280x960 --force
echo
echo "vgacap wavemesh --video x.mp4 --size 1280x960: $seconds s for a 7.295 s run," \
  "$(echo "scale=1; 7.295 / $seconds" | bc) x real time"
