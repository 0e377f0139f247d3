#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then runs each benchmark briefly
# and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
scripts/install-deps.sh
scripts/build.sh
status=0
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=1

echo "== benchmarks (short runs) =="
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "-- $(basename "$b")"
  "$b" --benchmark_min_time=0.05 2>&1 | tail -n 40 || status=1
done

echo "== fuzz targets (bounded runs) =="
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNVS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  echo "-- $(basename "$f")"
  corpus="build-fuzz/corpus-$(basename "$f")"
  mkdir -p "$corpus"
  "$f" -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3 || status=1
done
exit $status
