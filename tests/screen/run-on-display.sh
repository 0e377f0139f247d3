#!/bin/sh
# Runs a test program the way a user's desktop shows windows: a fresh virtual X display with
# a small window manager that frames, places and stacks them. The window manager reports
# that it is up by running its start-up command; the test starts only after that. The test
# is told the window manager's process (NVS_TEST_WM_PID), so it can hold it up for a while
# as a busy machine does and see frames come late. NVS_TEST_SCREEN gives the screen's size and
# depth (1280x1024x24 unless set).
set -eu
[ "$#" -ge 1 ] || { echo "usage: $0 test-program [arguments]" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 ${NVS_TEST_SCREEN:-1280x1024x24}" sh -c '
  ready=$(mktemp -d)/wm-ready
  openbox --startup "touch $ready" >/dev/null 2>&1 &
  wm=$!
  waited=0
  while [ ! -e "$ready" ]; do
    if ! kill -0 "$wm" 2>/dev/null; then echo "the window manager did not start" >&2; exit 1; fi
    waited=$((waited + 1))
    if [ "$waited" -gt 3000 ]; then echo "the window manager did not start within 30 s" >&2; exit 1; fi
    sleep 0.01
  done
  rm -rf "$(dirname "$ready")"
  status=0
  NVS_TEST_WM_PID=$wm "$@" || status=$?
  kill -CONT "$wm" 2>/dev/null || true
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$status"
' run-on-display "$@"
