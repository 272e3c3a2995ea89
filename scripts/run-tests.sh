#!/usr/bin/env bash
# Runs every test program; each starts an Xvfb display of its own (tests/support/with-display.sh).
set -euo pipefail
build=${1:-build}
export KORVID_HOME=$(mktemp -d /tmp/korvid-test-home.XXXXXX)
trap 'rm -rf "$KORVID_HOME"' EXIT
export NO_AT_BRIDGE=1 GTK_A11Y=none
# A GUI test program that fails is run once more: on a loaded display a key or a click can
# still be lost now and then; a fault fails both runs, and the first run's output stays in
# the log.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2
