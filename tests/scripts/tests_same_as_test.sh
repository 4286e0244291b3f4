#!/usr/bin/env bash
# scripts/tests-same-as on two small build trees written by hand (ctest
# reads their CTestTestfile.cmake as it reads a configured build's): a test
# counts as a repeat only when its command is the same and every build file
# it names is the same bytes in both trees.
#
# Usage: tests_same_as_test.sh TESTS_SAME_AS
set -u
tests_same_as=$1
. "$(dirname "$0")/../support/program_test.sh"

a=$work/a b=$work/b
mkdir -p "$a/bin" "$b/bin"
for tree in "$a" "$b"; do
  printf 'same program\n' >"$tree/bin/same"
  printf 'program of %s\n' "$tree" >"$tree/bin/own"
  printf 'same data\n' >"$tree/bin/data"
done
# name|command in tree T|environment in tree T|a test of tree b only
cases=(
"repeat|T/bin/same --flag||"
"own program|T/bin/own||"
"own program among same ones|T/bin/same T/bin/own||"
"same program, other argument|T/bin/same --B||"
"a folder of the build|T/bin/same T/bin||"
"nothing of the build|/bin/true||"
"a file only one tree has|T/bin/same T/bin/missing||"
"same program through the environment|/bin/true|PROGRAM=T/bin/same|"
"own program through the environment|T/bin/same|PROGRAM=T/bin/own|"
"a test release lacks|T/bin/same||only"
)
expected=("repeat" "same program through the environment")

for tree in "$a" "$b"; do
  : >"$tree/CTestTestfile.cmake"
  for row in "${cases[@]}"; do
    IFS='|' read -r name command environment only <<<"$row"
    [[ -n $only && $tree == "$a" ]] && continue
    command=${command//T/$tree}
    [[ $tree == "$b" ]] && command=${command//--B/--other}
    [[ $tree == "$a" ]] && command=${command//--B/--one}
    echo "add_test([=[$name]=] $command)" >>"$tree/CTestTestfile.cmake"
    [[ -n $environment ]] &&
      echo "set_tests_properties([=[$name]=] PROPERTIES ENVIRONMENT [=[${environment//T/$tree}]=])" >>"$tree/CTestTestfile.cmake"
  done
done

regex=$("$tests_same_as" "$a" "$b" 2>"$work/err") || fail "exit status $? ($(cat "$work/err"))"
grep -qx "tests-same-as: ${#expected[@]} of $b's tests repeat $a's" "$work/err" ||
  fail "the count line: $(cat "$work/err")"
# The tests the expression leaves in, as ctest itself selects them.
kept=$(ctest --test-dir "$b" -N -E "$regex" | sed -n 's/^ *Test *#[0-9]*: //p')
for row in "${cases[@]}"; do
  IFS='|' read -r name _ <<<"$row"
  repeat=0
  for e in "${expected[@]}"; do [[ $e == "$name" ]] && repeat=1; done
  if grep -qxF "$name" <<<"$kept"; then
    ((repeat)) && fail "'$name' repeats the first tree's test, yet is kept"
  else
    ((repeat)) || fail "'$name' is left out, yet runs something of its own"
  fi
done

# Nothing repeated: no expression at all, so that ctest is given none.
out=$("$tests_same_as" "$a" "$a/bin" 2>/dev/null) && fail "a folder with no tests was taken: '$out'"
empty=$work/empty
mkdir -p "$empty"
echo 'add_test(lonely /bin/true)' >"$empty/CTestTestfile.cmake"
out=$("$tests_same_as" "$a" "$empty" 2>/dev/null) || fail "no repeat: exit status $?"
[[ -z $out ]] || fail "no repeat, yet printed '$out'"
finish
