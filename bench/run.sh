#!/usr/bin/env bash
# Runs the benchmarks under a private Xvfb display and prints each against its reference.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
export KORVID_HOME=$(mktemp -d /tmp/korvid-bench-home.XXXXXX)
trap 'rm -rf "$KORVID_HOME"' EXIT
# -noreset: the server would reset as each benchmark program leaves and refuse the next.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash "$here/run-inner.sh" "$build"
