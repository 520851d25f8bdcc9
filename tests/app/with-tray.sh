#!/bin/sh
# Runs a test program on a fresh X server with a system tray (trayer), so the tray icon's
# parts run for real. Without xvfb-run or trayer the program runs as it is and skips them.
if ! command -v xvfb-run >/dev/null || ! command -v trayer >/dev/null; then
  echo "no xvfb-run or trayer: the tray is not tested" >&2
  exec "$@"
fi
exec xvfb-run -a -s '-screen 0 1280x800x24' sh -c '
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  tray=$!
  # The tray owns its selection a moment after it starts.
  sleep 1
  QT_QPA_PLATFORM=xcb "$@"; rc=$?
  kill $tray 2>/dev/null
  exit $rc' sh "$@"
