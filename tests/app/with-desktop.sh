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
# Display numbers start at a number of this run's own, so parallel runs (other tests, other
# builds on the machine) do not race for the same free display.
exec xvfb-run -a -n $((100 + $$ % 800)) -s '-screen 0 1280x800x24' dbus-run-session -- sh -c '
  log="${TMPDIR:-/tmp}/openbox-$$.log"
  openbox >"$log" 2>&1 &
  wm=$!
  bus=
  if [ -x /usr/libexec/at-spi-bus-launcher ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    bus=$!
  fi
  # The window manager is ready once it names itself on the root window. The X server may
  # still refuse a first connection; openbox is then started again.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
      echo "openbox did not start on $DISPLAY:" >&2
      cat "$log" >&2
      exit 1
    fi
    if ! kill -0 $wm 2>/dev/null; then
      openbox >"$log" 2>&1 &
      wm=$!
    fi
    sleep 0.05
  done
  rm -f "$log"
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"; rc=$?
  kill $wm $bus 2>/dev/null
  exit $rc' sh "$@"
