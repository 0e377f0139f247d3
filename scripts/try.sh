#!/usr/bin/env bash
# Tries the program without hardware: installs and builds as scripts/run.sh does, makes a fresh
# settings folder with a ready settings file (WGS-84, UTM zone 35, offsets, the simulated ports),
# starts simulated receivers on pseudo-terminals (own boat on COM7, echo sounder on COM8, two
# extra boats on COM9 and COM10) fed at real time, and starts the program on that folder.
# Press Realtime in the offsets window (or Start in the main window): the boat moves and depths
# are logged; tracks grow once "Start Tracklining" is chosen in the map's context menu.
# The user's own settings and survey data are never touched: everything goes below one
# temporary folder, printed at start and kept for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--no-build" ]; then
  scripts/install-deps.sh --program
  scripts/build.sh -DNVS_TESTS=OFF -DNVS_BENCH=OFF --target NorvikVS
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/norvik-try.XXXXXX")
echo "Try-out folder: $home (settings in $home/config, survey files in $home/data)"
/usr/bin/python3 scripts/simulate-survey.py --config "$home/config" --write-settings \
  --speed 1 --extra 2 --outage-every 300 > "$home/simulator.log" 2>&1 &
simulator=$!
trap 'kill $simulator 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q READY "$home/simulator.log" 2>/dev/null && break
  sleep 0.1
done
XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" NVS_DATA_ROOT="$home/data" build/NorvikVS
