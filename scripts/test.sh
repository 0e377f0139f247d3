#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test three ways: the plain build, a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (every test), and a build with
# ThreadSanitizer (every test program whose units start or touch a thread). Then the short
# survey-day soak, each benchmark briefly and each fuzz target for a bounded time.
# A failing test fails the run: nothing is retried.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
export CCACHE_BASEDIR="$PWD"
jobs=$(nproc)

# Each stage's wall time, printed when the stage ends and again together at the end, so a
# run tells where its time went.
stage_name=""
stage_start=$SECONDS
stage_times=()
stage() {
  local now=$SECONDS
  if [ -n "$stage_name" ]; then
    local took=$((now - stage_start))
    stage_times+=("$(printf '%4d min %2d s  %s' $((took / 60)) $((took % 60)) "$stage_name")")
    echo "== took $((took / 60)) min $((took % 60)) s: $stage_name"
  fi
  stage_name=$1
  stage_start=$now
  [ -z "$stage_name" ] || echo "== $stage_name =="
}

stage "install packages"
scripts/install-deps.sh

# Line tables only (-g1) instead of full debug information: a failure's backtrace still names
# files and lines, and a unit compiles in about two thirds of the time. The optimisation stays
# -O2, so the benchmarks measure what a release build runs.
stage "plain build"
scripts/build.sh -DNVS_TESTS=ON -DNVS_BENCH=ON -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

status=0
passed=0
failed=0
# What failed, kept for the end of the run: a CI log is often read from its tail only, so the
# names and the first lines of each failure are printed again after the stage times.
failures=()
failure_excerpts=()
# Runs ctest in a build folder with the given arguments, appends to the log, adds the counts.
run_ctest() {
  local dir=$1 log=$2
  shift 2
  set +e
  (cd "$dir" && ctest --output-on-failure --timeout 900 "$@") > "$log" 2>&1
  local rc=$?
  set -e
  cat "$log"
  [ $rc -eq 0 ] || status=1
  if [ $rc -ne 0 ]; then
    local name
    while IFS= read -r name; do
      failures+=("$stage_name: ${name#"${name%%[![:space:]]*}"}")
    done < <(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)
    failure_excerpts+=("-- $stage_name ($log)")
    failure_excerpts+=("$(grep -E -A12 ': Failure$|ERROR: AddressSanitizer|WARNING: ThreadSanitizer|runtime error:|Timeout|Exception:' "$log" | head -n 80 || true)")
  fi
  local summary
  summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    status=1
    return
  fi
  local total fail
  total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
  fail=$(echo "$summary" | sed -E 's/.*, ([0-9]+) tests failed.*/\1/')
  passed=$((passed + total - fail))
  failed=$((failed + fail))
}

stage "tests (plain build)"
run_ctest build build/ctest.log -j"$jobs" -LE soak

stage "survey-day soak (one hour of data)"
run_ctest build build/ctest-soak.log -L soak

# The sanitizer builds compile at -O1 with line tables only (-g1): reports still name files
# and lines, and a unit compiles in about half the time -O2 with full debug information takes.
sanitizer_build() {
  local dir=$1 flags=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNVS_BENCH=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$dir" -j"$jobs" "$@"
}

stage "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# Only the test programs this stage runs: not the program itself, the benchmarks or the soak.
sanitizer_build build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  --target nvs_tests
stage "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
# strict_string_checks is left off: it flags libxkbcommon-x11's strndup with a length longer
# than the NUL-terminated text it copies (a read that stops at the NUL), under the X display.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
run_ctest build-asan build-asan/ctest.log -j"$jobs" -LE soak
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

stage "build (ThreadSanitizer)"
sanitizer_build build-tsan "-fsanitize=thread -fno-omit-frame-pointer" --target test_platform test_canvas test_gnss test_navigation
stage "tests (ThreadSanitizer)"
# Qt is not built with ThreadSanitizer: its mutexes, semaphores and wait conditions wait on
# futexes the sanitizer cannot see, so what Qt's own code does (its internal thread pool, the
# insides of QThread and of queued calls) would read as races. ignore_noninstrumented_modules
# leaves out only the memory and lock calls made from inside such libraries; every access of
# our own code is still checked, and where our threads hand work over through Qt the program
# marks the order itself (platform/ThreadHandOff.h).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
# The test programs whose units start threads or hand data between them: serial ports, the
# shared port and sockets (platform), tile fetching and caching (canvas), the NTRIP client,
# its worker and the correction output port, UDP input (gnss), and the program-level realtime
# tests (navigation).
run_ctest build-tsan build-tsan/ctest.log -j"$jobs" -L '^(platform|canvas|gnss|navigation)$' -LE 'soak|display'
unset TSAN_OPTIONS

stage "benchmarks (short runs)"
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "-- $(basename "$b")"
  "$b" --benchmark_min_time=0.05 2>&1 | tail -n 40 || status=1
done

stage "fuzz build"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNVS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs"
stage "fuzz targets (bounded runs)"
# As many targets at once as there are processors (each fuzzer runs on one): every target
# still fuzzes for its own 20 s. The reports follow in the targets' order.
fuzz_one() {
  local f=$1 name
  name=$(basename "$f")
  mkdir -p "build-fuzz/corpus-$name"
  if "$f" -max_total_time=20 -seed=1 -rss_limit_mb=2048 -print_final_stats=0 "build-fuzz/corpus-$name" \
    > "build-fuzz/$name.log" 2>&1; then
    echo 0 > "build-fuzz/$name.rc"
  else
    echo $? > "build-fuzz/$name.rc"
  fi
}
fuzzers=()
for f in build-fuzz/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  fuzzers+=("$f")
  rm -f "build-fuzz/$(basename "$f").rc"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$f" &
done
wait
for f in "${fuzzers[@]}"; do
  name=$(basename "$f")
  echo "-- $name"
  tail -n 3 "build-fuzz/$name.log"
  if [ "$(cat "build-fuzz/$name.rc" 2>/dev/null || echo 1)" != 0 ]; then
    echo "$name FAILED (exit $(cat "build-fuzz/$name.rc" 2>/dev/null || echo "unknown")); its output: build-fuzz/$name.log"
    status=1
  fi
done
stage ""
echo "== wall time per stage ($jobs parallel jobs) =="
printf '%s\n' "${stage_times[@]}"
echo "$(printf '%4d min %2d s' $((SECONDS / 60)) $((SECONDS % 60)))  whole run"
if [ ${#failures[@]} -gt 0 ]; then
  echo "== what failed =="
  printf '%s\n' "${failure_excerpts[@]}"
  echo "== failed tests =="
  printf '%s\n' "${failures[@]}"
fi
echo "tests: $passed passed, $failed failed"
exit $status
