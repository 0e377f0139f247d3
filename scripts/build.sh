#!/usr/bin/env bash
# Configures and builds into build/. "--target NAME" (repeatable) builds only those targets and
# what they need (scripts/run.sh and scripts/try.sh build the program alone); without it every
# target is built: the program, its tests and benchmarks. Other arguments go to cmake's
# configure step (scripts/test.sh passes the CI's compile flags this way).
set -euo pipefail
cd "$(dirname "$0")/.."
configure=()
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --target)
      [ $# -ge 2 ] || { echo "build.sh: --target needs a name" >&2; exit 2; }
      targets+=("$2")
      shift 2
      ;;
    *)
      configure+=("$1")
      shift
      ;;
  esac
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build build -j"$(nproc)"
fi
