#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then runs each benchmark briefly
# and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
scripts/install-deps.sh
scripts/build.sh
status=0
set +e
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600 --repeat until-pass:2) > build/ctest.log 2>&1
[ $? -eq 0 ] || status=1
set -e
cat build/ctest.log
grep -q "tests passed" build/ctest.log || status=1

echo "== benchmarks (short runs) =="
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "-- $(basename "$b")"
  "$b" --benchmark_min_time=0.05 2>&1 | tail -n 40 || status=1
done

echo "== fuzz targets (bounded runs) =="
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNVS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
for f in build-fuzz/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  echo "-- $(basename "$f")"
  corpus="build-fuzz/corpus-$(basename "$f")"
  mkdir -p "$corpus"
  "$f" -max_total_time=20 -seed=1 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3 || status=1
done
summary=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" build/ctest.log | tail -n 1)
total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
failed=$(echo "$summary" | sed -E 's/.*, ([0-9]+) tests failed.*/\1/')
if [ -n "$total" ] && [ -n "$failed" ]; then
  echo "tests: $((total - failed)) passed, $failed failed"
fi
exit $status
