#!/usr/bin/env bash
# The survey-day soak: hours of data (default 12) replayed at speed times real time (default 60)
# through the real program. Builds first; prints the figures at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-12}
speed=${2:-60}
export QT_QPA_PLATFORM=offscreen
export CCACHE_BASEDIR="$PWD"
scripts/build.sh -DNVS_TESTS=ON
NVS_SOAK_HOURS="$hours" NVS_SOAK_SPEED="$speed" build/tests/soak_survey
