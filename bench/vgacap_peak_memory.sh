#!/usr/bin/env bash
# Peak memory and wall time of whole vgacap runs at a large size, one output
# at a time, as GNU time measures them (the largest resident set of the
# process). The encoders are meant to stay near 2 GB at 8192 x 8192.
#
#   bench/vgacap_peak_memory.sh [BUILD_DIR] [PROGRAM] [SIZE] [OUTPUT...]
#
# Defaults: build/release, wavemesh, 8192x8192, and the outputs x.mp4,
# x.webm, x.mkv and x.webp (each name's extension picks the output: .gif,
# .webp, or a video). Needs GNU time (/usr/bin/time).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
program=${2:-wavemesh}
size=${3:-8192x8192}
shift $(($# < 3 ? $# : 3))
outputs=("$@")
[ ${#outputs[@]} -gt 0 ] || outputs=(x.mp4 x.webm x.mkv x.webp)
vgacap=$build/tools/vgacap/vgacap
[ -x "$vgacap" ] || { echo "vgacap_peak_memory.sh: $vgacap is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-9s %-10s %-7s %9s %9s %12s %s\n' program size output seconds peak_MiB bytes status
for output in "${outputs[@]}"; do
  case $output in
    *.gif) option=--gif ;;
    *.webp) option=--webp ;;
    *) option=--video ;;
  esac
  status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$vgacap" "$program" --size "$size" "$option" "$work/$output" \
    >/dev/null 2>"$work/err" || status=$?
  read -r seconds kilobytes <"$work/time"
  bytes=$(stat -c %s "$work/$output" 2>/dev/null || echo -)
  printf '%-9s %-10s %-7s %9s %9d %12s %s\n' "$program" "$size" "$output" "$seconds" $((kilobytes / 1024)) "$bytes" \
    "$status $(grep -v '^Command' "$work/err" | head -1)"
  rm -f "$work/$output"
done
