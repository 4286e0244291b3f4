#!/usr/bin/env bash
# scripts/run-tests in a copy of the repository's layout whose steps are
# stand-ins that say what they were given: every step runs in its order and
# the run passes; the steps that run alongside (lint, determinism) run in
# the idle scheduling class, their output is shown at their place, and a
# failure of one fails the run; a step in front that fails ends the run at
# once, and what runs alongside with it.
#
# Usage: run_tests_test.sh RUN_TESTS
set -u
run_tests=$1
. "$(dirname "$0")/../support/program_test.sh"

# make_root DIR: the layout, each step a stand-in that logs its name and
# ends as $WANT_<NAME> says (fail, or sleep), and a ctest of the same kind.
make_root() {
  local dir=$1 name
  mkdir -p "$dir/scripts" "$dir/bin"
  cp "$run_tests" "$dir/scripts/run-tests"
  for name in setup test-web check-install check-package check-determinism test-windows lint memcheck fuzz tests-same-as ctest; do
    cat >"$dir/scripts/$name" <<'STEP'
#!/usr/bin/env bash
name=$(basename "$0")
want=WANT_${name//-/_}
echo "$name $*" >>"$RUN_LOG"
[[ $name == lint || $name == check-determinism ]] && echo "$name $(chrt -p $$ | head -n 1)" >>"$RUN_LOG"
[[ -r /proc/self/autogroup ]] && echo "$name $(cut -d' ' -f1 /proc/self/autogroup)" >>"$RUN_LOG.groups"
case ${!want:-} in
  fail) echo "$name: planted finding"; exit 1 ;;
  sleep) echo $$ >"$RUN_LOG.sleeper"; sleep 60 ;;
esac
[[ $name == tests-same-as ]] && echo '^(repeat)$'
exit 0
STEP
    chmod +x "$dir/scripts/$name"
  done
  mv "$dir/scripts/ctest" "$dir/bin/ctest"
}

root=$work/root
make_root "$root"
export RUN_LOG=$work/steps.log PATH="$root/bin:$PATH"

# Everything passes: every step, in order, the two alongside in the idle
# class.
: >"$RUN_LOG"
out=$("$root/scripts/run-tests" 2>&1) || fail "a passing run ended with status $?: $out"
grep -q '^steps: 13 passed, 0 failed$' <<<"$out" || fail "no summary of 13 steps: $out"
order=$(grep -v "scheduling policy" "$RUN_LOG" | cut -d' ' -f1 | grep -vx 'lint\|check-determinism' | tr '\n' ' ')
[[ $order == "setup ctest ctest ctest tests-same-as ctest test-web check-install check-package test-windows memcheck fuzz " ]] ||
  fail "the steps in front ran as: $order"
for name in lint check-determinism; do
  grep -q "^$name pid [0-9]*'s current scheduling policy: SCHED_IDLE" "$RUN_LOG" ||
    fail "$name did not run in the idle class: $(cat "$RUN_LOG")"
done
# In the idle class, yet in run-tests' own autogroup: in a group of its own
# (a session of its own) it would get half the CPU time, idle class or not.
if [[ -r /proc/self/autogroup ]]; then
  groups=$(cut -d' ' -f2 "$RUN_LOG.groups" | sort -u)
  [[ $(wc -l <<<"$groups") == 1 ]] || fail "the steps ran in more than one autogroup: $(cat "$RUN_LOG.groups")"
fi
grep -qF -- '--exclude-regex ^(repeat)$' "$RUN_LOG" || fail "the minimal step did not leave out the repeats: $(grep ctest "$RUN_LOG")"

# lint fails: the run fails, naming it, with its finding shown.
: >"$RUN_LOG"
out=$(WANT_lint=fail "$root/scripts/run-tests" 2>&1) && fail "a lint finding passed the run: $out"
grep -q '^lint: planted finding$' <<<"$out" || fail "lint's finding was not shown: $out"
grep -q '^run-tests: FAILED: lint' <<<"$out" || fail "the failure was not named lint: $out"
grep -q '^fuzz' "$RUN_LOG" && fail "the step after a failed lint ran"

# A step in front fails while lint still runs: the run ends now, lint too.
: >"$RUN_LOG"
start=$(now_ms)
out=$(WANT_lint=sleep WANT_test_web=fail "$root/scripts/run-tests" 2>&1) && fail "a failed web step passed the run"
grep -q '^run-tests: FAILED: web' <<<"$out" || fail "the failure was not named web: $out"
(($(now_ms) - start < 30000)) || fail "the run waited for lint after web had failed"
# In the idle class on a busy machine lint may not have started yet when
# the run ends; then it must never start.
if wait_for "$RUN_LOG.sleeper" 3000; then
  sleeper=$(cat "$RUN_LOG.sleeper")
  for _ in $(seq 50); do kill -0 "$sleeper" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$sleeper" 2>/dev/null && { kill "$sleeper"; fail "lint was still running after the run had ended"; }
fi
finish
