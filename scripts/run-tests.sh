#!/usr/bin/env bash
# Runs every test program under a private Xvfb display.
set -euo pipefail
build=${1:-build}
export KORVID_HOME=$(mktemp -d /tmp/korvid-test-home.XXXXXX)
trap 'rm -rf "$KORVID_HOME"' EXIT
export NO_AT_BRIDGE=1 GTK_A11Y=none
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
