#!/usr/bin/env bash
# scripts/run-demos where nothing can show the demos, its output going to a
# file as in a CI log: what it prints reads in order, the demo's own lines
# come after the line that introduces them, both demos are recorded, and the
# status is 0. Without vgacap in the build it fails with a message instead.
#
# Usage: run_demos_test.sh RUN_DEMOS WAVEMESH BOBTRAIL VGACAP
set -u
run_demos=$1 wavemesh=$2 bobtrail=$3 vgacap=$4
. "$(dirname "$0")/../support/program_test.sh"

# make_root DIR [with-vgacap]: the layout run-demos expects, around the
# programs under test, with a setup step that does nothing.
make_root() {
  local dir=$1
  mkdir -p "$dir/scripts" "$dir/build/release/wavemesh" "$dir/build/release/bobtrail" "$dir/run"
  cp "$run_demos" "$dir/scripts/run-demos"
  printf '#!/bin/sh\nexit 0\n' >"$dir/scripts/setup"
  chmod +x "$dir/scripts/setup"
  ln -s "$wavemesh" "$dir/build/release/wavemesh/wavemesh"
  ln -s "$bobtrail" "$dir/build/release/bobtrail/bobtrail"
  if [ "${2:-}" = with-vgacap ]; then
    mkdir -p "$dir/build/release/tools/vgacap"
    ln -s "$vgacap" "$dir/build/release/tools/vgacap/vgacap"
  fi
}

# The lines of run-demos and of the demo, in order, CR LF endings kept as
# the demo writes them.
wavemesh_failure=$'Graphics error: Graphics hardware not detected\r\nProgram aborted.\r'

# case|DISPLAY|the whole expected output
cases=(
"unreachable display|:97|run-demos: running wavemesh in a window
run-demos: no display could be opened here; wavemesh says:
$wavemesh_failure
run-demos: recording both demos into out/ instead
run-demos: recording wavemesh into out/wavemesh.gif
run-demos: recording bobtrail into out/bobtrail.gif
run-demos: done: the demos are in RUN/out/wavemesh.gif and RUN/out/bobtrail.gif"
"no display, no terminal||run-demos: no display and no terminal here; recording both demos into out/ instead
run-demos: recording wavemesh into out/wavemesh.gif
run-demos: recording bobtrail into out/bobtrail.gif
run-demos: done: the demos are in RUN/out/wavemesh.gif and RUN/out/bobtrail.gif"
)

n=0
for entry in "${cases[@]}"; do
  n=$((n + 1))
  name=${entry%%|*}
  rest=${entry#*|}
  display=${rest%%|*}
  expected=${rest#*|}
  root=$work/case$n
  make_root "$root" with-vgacap
  status=0
  (cd "$root/run" && env -u WAYLAND_DISPLAY -u VGADEMOS_DISPLAY DISPLAY="$display" \
    "$root/scripts/run-demos" </dev/null >"$work/out$n" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "$name: run-demos exited with $status, expected 0"
  printf '%s\n' "${expected//RUN/$root/run}" >"$work/expected$n"
  diff -u --label expected --label run-demos "$work/expected$n" "$work/out$n" ||
    fail "$name: run-demos does not tell its story in this order and these words"
  for demo in wavemesh bobtrail; do
    [ "$(head -c 6 "$root/run/out/$demo.gif" 2>/dev/null)" = GIF89a ] ||
      fail "$name: out/$demo.gif is not a GIF"
  done
done

# No display, no terminal and no vgacap: nothing to show the demos with.
root=$work/no-vgacap
make_root "$root"
status=0
(cd "$root/run" && env -u WAYLAND_DISPLAY -u DISPLAY "$root/scripts/run-demos" </dev/null >"$work/out" 2>&1) ||
  status=$?
[ "$status" -eq 1 ] || fail "no vgacap: run-demos exited with $status, expected 1"
grep -q '^run-demos: no display and no terminal here and the recording tool (vgacap) is not part of this build,$' \
  "$work/out" || fail "no vgacap: run-demos does not say why it cannot show the demos: $(cat "$work/out")"
[ ! -e "$root/run/out" ] || fail "no vgacap: run-demos made out/ with nothing to put there"

finish
