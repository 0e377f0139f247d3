#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks into build/. Arguments go to
# cmake's configure step (scripts/test.sh passes the CI's compile flags this way).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
