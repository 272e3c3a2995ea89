#!/usr/bin/env bash
# Runs one test program on an X display of its own, so that programs running side by side
# never share the pointer or the keyboard focus. Xvfb picks a free display itself.
# KORVID_TEST_SCREEN gives another screen size (default 1280x1024x24).
# KORVID_TEST_WM=1 runs a window manager (openbox, with its packaged settings) on the
# display, as a desktop has: it decorates, places, activates and stacks the windows.
set -euo pipefail
dir=$(mktemp -d /tmp/korvid-display.XXXXXX)
xvfb= wm=
cleanup() {
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 "${KORVID_TEST_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$dir/fd" 2>"$dir/log" &
xvfb=$!
read -r -t 20 number < "$dir/fd" || { cat "$dir/log" >&2; echo "with-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY

if [ -n "${KORVID_TEST_WM:-}" ]; then
  # The user's own openbox settings stay out: an empty configuration folder of its own.
  mkdir -p "$dir/config" "$dir/cache"
  XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" openbox --sm-disable 2>"$dir/wm.log" &
  wm=$!
  # The window manager is in charge once it names its check window on the root window.
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { cat "$dir/wm.log" >&2; echo "with-display: the window manager did not start" >&2; exit 1; }
fi
# Without a window manager the keyboard goes to the window under the pointer, and X starts
# the pointer in the middle of the screen, where at one scale or another a test's window
# lies; in the bottom right corner it lies under none that a test has not put there.
xdotool mousemove 100000 100000
"$@"
