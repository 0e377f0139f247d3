#!/usr/bin/env bash
# Installs what is needed, builds the program (not its tests or benchmarks), and starts Norvik VS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --target NorvikVS
exec build/NorvikVS "$@"
