#!/bin/sh
# Runs a test program on a fresh X server with a window manager (openbox), inside its own
# D-Bus session with the accessibility bus: titles, focus, popup menus and the accessibility
# tree then behave as on the operator's desktop. Exits 77 (skipped) where a part is missing.
for tool in xvfb-run openbox dbus-run-session xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "no $tool: the desktop tests are skipped" >&2
    exit 77
  fi
done
exec xvfb-run -a -s '-screen 0 1280x800x24' dbus-run-session -- sh -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  bus=
  if [ -x /usr/libexec/at-spi-bus-launcher ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    bus=$!
  fi
  # The window manager is ready once it names itself on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    [ $tries -gt 600 ] && { echo "openbox did not start" >&2; break; }
    sleep 0.05
  done
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"; rc=$?
  kill $wm $bus 2>/dev/null
  exit $rc' sh "$@"
