#!/usr/bin/env bash
# Installs what the program needs (only what is missing), builds the program (not its tests or
# benchmarks), and starts Norvik VS. build/NorvikVS starts the built program again without this.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --program
scripts/build.sh -DNVS_TESTS=OFF -DNVS_BENCH=OFF --target NorvikVS
exec build/NorvikVS "$@"
