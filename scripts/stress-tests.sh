#!/usr/bin/env bash
# Runs tests of a build while stress-ng keeps processors busy, round after round, and stops at
# the first round with a failing test. A test that passes only on a quiet machine (one that
# waits a fixed time instead of for the event it needs) fails here before CI meets a busy
# machine. Nothing is retried: every round runs every chosen test once.
#
#   scripts/stress-tests.sh [-b build-dir] [-n rounds] [-w busy-workers] [-j test-jobs] [-- ctest arguments...]
#
# build-dir: a configured and built folder (default build-asan); the sanitizer options are the
# ones scripts/test.sh runs that build with. rounds: default 10. busy-workers: stress-ng CPU
# workers beside the tests (default 4). test-jobs: tests run at once (default 2). The ctest
# arguments choose the tests, for example -L navigation -R Realtime (default: every test but
# the soak).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-asan
rounds=10
workers=4
jobs=2
while getopts "b:n:w:j:" opt; do
  case $opt in
    b) dir=$OPTARG ;;
    n) rounds=$OPTARG ;;
    w) workers=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- -LE soak
command -v stress-ng >/dev/null || { echo "stress-ng is missing: scripts/install-deps.sh installs it" >&2; exit 2; }
[ -d "$dir" ] || { echo "no build folder $dir" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"

stress-ng --cpu "$workers" --cpu-method all --timeout 0 --quiet &
busy=$!
trap 'kill "$busy" 2>/dev/null; wait "$busy" 2>/dev/null || true' EXIT

for round in $(seq 1 "$rounds"); do
  log="$dir/stress-round-$round.log"
  start=$SECONDS
  if (cd "$dir" && ctest --output-on-failure --timeout 900 -j"$jobs" "$@") > "$log" 2>&1; then
    echo "round $round of $rounds: passed ($((SECONDS - start)) s, $(grep -E 'tests passed' "$log" | tail -n 1))"
  else
    echo "round $round of $rounds: FAILED ($((SECONDS - start)) s), log in $log"
    grep -E "^\[  FAILED  \]|Failure|tests failed" "$log" | head -n 40
    exit 1
  fi
done
echo "all $rounds rounds passed with $workers busy workers beside the tests"
