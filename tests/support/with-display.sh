#!/usr/bin/env bash
# Runs one test program on an X display of its own, so that programs running side by side
# never share the pointer or the keyboard focus. Xvfb picks a free display itself.
# KORVID_TEST_SCREEN gives another screen size (default 1280x1024x24).
set -euo pipefail
dir=$(mktemp -d /tmp/korvid-display.XXXXXX)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 "${KORVID_TEST_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$dir/fd" 2>"$dir/log" &
xvfb=$!
read -r -t 20 number < "$dir/fd" || { cat "$dir/log" >&2; echo "with-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY
# Without a window manager the keyboard goes to the window under the pointer, and X starts
# the pointer in the middle of the screen, where at one scale or another a test's window
# lies; in the bottom right corner it lies under none that a test has not put there.
xdotool mousemove 100000 100000
"$@"
