#!/usr/bin/env bash
# The Windows zip (scripts/build-windows) as a person gets it: exactly the
# expected files in one folder named after it; programs that import nothing
# but Windows' own libraries (libstdc++, libgcc and winpthread linked in);
# the copyright text of the Linux package; and programs that run from an
# unpacked copy elsewhere (the failure path, to the byte, under Wine).
#
# Usage: zip_test.sh vgademos-VERSION-win64.zip
set -u
zip=$1
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
source_root=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/../support/program_test.sh"

folder=$(basename "$zip" .zip)
printf '%s\n' "$folder/COPYRIGHT.txt" "$folder/README.txt" "$folder/bobtrail.exe" "$folder/wavemesh.exe" |
  sort >"$work/expected"
unzip -Z1 "$zip" | sort >"$work/listed" || fail "unzip cannot list $zip"
diff "$work/expected" "$work/listed" >"$work/diff" || {
  fail "the zip does not hold exactly the expected files"
  cat "$work/diff"
}

# Unpacked where a person might put it: a folder with a space in its name.
place="$work/my demos"
mkdir -p "$place"
unzip -q "$zip" -d "$place" || fail "cannot unpack $zip"

for exe in wavemesh bobtrail; do
  file="$place/$folder/$exe.exe"
  [ -f "$file" ] || continue
  imports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  echo "$exe.exe imports: $imports"
  for dll in $imports; do
    case "$dll" in
      kernel32.dll | user32.dll | gdi32.dll | winmm.dll | msvcrt.dll | shell32.dll | ole32.dll) ;;
      *) fail "$exe.exe needs $dll, which Windows does not have" ;;
    esac
  done
done

tr -d '\r' <"$place/$folder/COPYRIGHT.txt" | cmp -s - "$source_root/packaging/debian/copyright" ||
  fail "COPYRIGHT.txt is not the Linux package's copyright text"
for text in README.txt COPYRIGHT.txt; do
  # Every line ended with CR LF, and never CR CR LF.
  lines=$(wc -l <"$place/$folder/$text")
  crlf=$(grep -c $'[^\r]\r$\|^\r$' "$place/$folder/$text")
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text: $crlf of $lines lines end with one CR LF"
done

# Run from the copy, in its own folder, as a double-click would.
printf 'Graphics error: Graphics hardware not detected\r\nProgram aborted.\r\n' >"$work/wavemesh.out"
(cd "$place/$folder" && VGADEMOS_DISPLAY=none "$wine_run" wavemesh.exe >"$work/out" 2>"$work/err" </dev/null)
status=$?
echo "unpacked wavemesh.exe: status $status"
[ "$status" -eq 1 ] || fail "unpacked wavemesh.exe: exit status $status, expected 1"
cmp -s "$work/wavemesh.out" "$work/out" || fail "unpacked wavemesh.exe: standard output differs from the Linux program's"
(cd "$place/$folder" && VGADEMOS_DISPLAY=none "$wine_run" bobtrail.exe >"$work/out" 2>"$work/err" </dev/null)
status=$?
echo "unpacked bobtrail.exe: status $status: $(cat "$work/err")"
[ "$status" -eq 1 ] || fail "unpacked bobtrail.exe: exit status $status, expected 1"
grep -q '^bobtrail: cannot start the graphics display: VGADEMOS_DISPLAY=none$' "$work/err" ||
  fail "unpacked bobtrail.exe: not the line expected on standard error"
finish
