#!/usr/bin/env bash
# Runs the window tests that need a real X server and window manager (what
# openbox makes of the options dialog's hints) under Xvfb and openbox.
# Usage: window_manager_test.sh PATH/TO/ui_tests
set -euo pipefail
bin="$1"
for tool in xvfb-run openbox xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup" >&2; exit 1; }
done
export BIN="$bin"
exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -nolisten tcp" bash -c '
  set -euo pipefail
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null; wait $wm 2>/dev/null || true" EXIT
  # openbox has taken the screen when it names itself on the root window.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "openbox did not start" >&2; exit 1; }
  QT_QPA_PLATFORM=xcb TOLVANE_WINDOW_MANAGER=openbox LC_ALL=C.UTF-8 "$BIN" dialogWindowManagerButtons'
