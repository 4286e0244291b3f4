#!/usr/bin/env bash
# The installed programs, run from where they were installed, in an empty
# folder and with no display:
#   - wavemesh with VGADEMOS_DISPLAY=none prints its two failure lines
#     (CR LF ended) on standard output, nothing on standard error, exit 1;
#   - bobtrail with VGADEMOS_DISPLAY=none prints one line on standard error
#     saying why the display could not start, exit 1;
#   - vgacap records a whole wavemesh run as a GIF and its final picture,
#     byte for byte the golden ones;
#   - no program names a path of the source or build tree (so none can read
#     anything there) nor has a run path.
#
# Usage: installed_programs.sh BINDIR GOLDEN_DIGESTS [TREE...]
#   TREE: folders the programs must know nothing of (the source and build
#   trees).
set -u
bindir=$(realpath "$1") golden=$(realpath "$2")
shift 2
. "$(dirname "$0")/../support/program_test.sh"

for program in wavemesh bobtrail vgacap; do
  [ -x "$bindir/$program" ] || fail "$bindir/$program is not an installed program"
done
if [ "$failures" -ne 0 ]; then exit 1; fi

mkdir "$work/run"
cd "$work/run" || exit 1

printf 'Graphics error: Graphics hardware not detected\r\nProgram aborted.\r\n' >"$work/expected"
env VGADEMOS_DISPLAY=none "$bindir/wavemesh" >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 1 ] || fail "$bindir/wavemesh with VGADEMOS_DISPLAY=none: exit status $status, expected 1"
cmp -s "$work/expected" "$work/out" || {
  fail "$bindir/wavemesh with VGADEMOS_DISPLAY=none: standard output is not the two failure lines"
  od -c "$work/out" | head -6
}
[ ! -s "$work/err" ] || fail "$bindir/wavemesh with VGADEMOS_DISPLAY=none wrote on standard error: $(head -c 300 "$work/err")"
echo "wavemesh with VGADEMOS_DISPLAY=none: status $status"

env VGADEMOS_DISPLAY=none "$bindir/bobtrail" >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 1 ] || fail "$bindir/bobtrail with VGADEMOS_DISPLAY=none: exit status $status, expected 1"
[ ! -s "$work/out" ] || fail "$bindir/bobtrail with VGADEMOS_DISPLAY=none wrote on standard output"
[ "$(cat "$work/err")" = "bobtrail: cannot start the graphics display: VGADEMOS_DISPLAY=none" ] ||
  fail "$bindir/bobtrail with VGADEMOS_DISPLAY=none: standard error is '$(head -c 300 "$work/err")'"
echo "bobtrail with VGADEMOS_DISPLAY=none: status $status"

"$bindir/vgacap" wavemesh --gif wavemesh.gif --final wavemesh.final.png >"$work/out" 2>"$work/err" </dev/null
status=$?
[ "$status" -eq 0 ] || fail "$bindir/vgacap wavemesh --gif: exit status $status: $(head -c 300 "$work/err")"
for file in wavemesh.gif wavemesh.final.png; do
  want=$(awk -v f="$file" '$2 == f { print $1 }' "$golden")
  got=$(sha256sum "$file" 2>/dev/null | cut -d' ' -f1)
  [ -n "$want" ] || fail "$golden has no digest for $file"
  [ "$got" = "$want" ] || fail "$bindir/vgacap wrote a $file whose digest $got is not the golden $want"
done
echo "vgacap wavemesh --gif: status $status, $(stat -c %s wavemesh.gif 2>/dev/null) bytes"

for program in wavemesh bobtrail vgacap; do
  if readelf -d "$bindir/$program" | grep -qE '\((RPATH|RUNPATH)\)'; then
    fail "$bindir/$program has a run path: $(readelf -d "$bindir/$program" | grep -E 'RPATH|RUNPATH')"
  fi
  for tree in "$@"; do
    ! grep -qaF "$tree" "$bindir/$program" || fail "$bindir/$program names $tree"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the installed programs failed"
  exit 1
fi
echo "the installed programs in $bindir run as expected"
