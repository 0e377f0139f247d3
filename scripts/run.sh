#!/usr/bin/env bash
# Installs what is needed, builds, and starts Norvik VS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/NorvikVS "$@"
