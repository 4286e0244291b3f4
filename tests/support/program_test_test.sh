#!/usr/bin/env bash
# The shared prologue of the program tests keeps a failed check from
# passing, however a script ends: a table of script endings, each run as a
# script of its own, and the status it must exit with.
set -u
here=$(realpath "$(dirname "$0")")
. "$here/program_test.sh"

# body | expected status
cases=(
  'fail x; finish|1'
  'finish|0'
  'true|0'
  'fail x|1'
  'fail x; exit 0|1'
  'finish() { :; }; fail x; finish|1'
  'fail x; exit 3|3'
)
for entry in "${cases[@]}"; do
  body=${entry%|*} want=${entry##*|}
  printf '. %q\n%s\n' "$here/program_test.sh" "$body" >"$work/script.sh"
  bash "$work/script.sh" >"$work/out" 2>&1
  got=$?
  echo "'$body': status $got"
  [ "$got" -eq "$want" ] || fail "'$body' exits with $got, expected $want: $(cat "$work/out")"
done
finish
