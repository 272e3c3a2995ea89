#!/usr/bin/env bash
# The benchmark run inside the display (bench/run.sh starts it).
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

echo "== messages: posting and dispatching 1,000,000 messages on one core"
taskset -c 0 "$build/bench/messages_bench" --benchmark_color=false

echo "== settings: the whole default profile written, and read back by LoadSettings"
"$build/bench/settings_bench" --benchmark_color=false

echo "== QuickList: QUIKLIST.DAT of 250 items loaded and saved; bookmark files imported"
echo "-- on the disk of /tmp, where each save waits for the disk as a plain file's does"
QUICKLIST_BENCH_BASE=/tmp "$build/bench/quicklist_bench" --benchmark_color=false
if [ -w /dev/shm ]; then
  echo "-- in memory (/dev/shm), where syncing costs nothing: the program's own work"
  QUICKLIST_BENCH_BASE=/dev/shm "$build/bench/quicklist_bench" --benchmark_color=false
fi

echo "== start-up: process start to the frame mapped (median of 9, alternating runs)"
"$build/bench/mapwait" "$build/bench/bare_gtk" >/dev/null    # warm the caches
"$build/bench/mapwait" "$build/bench/bare_gtk_webkit" >/dev/null
"$build/bench/mapwait" "$build/korvid" >/dev/null
bare=() bound=() korvid=()
for _ in 1 2 3 4 5 6 7 8 9; do
  bare+=("$("$build/bench/mapwait" "$build/bench/bare_gtk")")
  bound+=("$("$build/bench/mapwait" "$build/bench/bare_gtk_webkit")")
  korvid+=("$("$build/bench/mapwait" "$build/korvid")")
done
b=$(printf '%s\n' "${bare[@]}" | median)
w=$(printf '%s\n' "${bound[@]}" | median)
k=$(printf '%s\n' "${korvid[@]}" | median)
echo "bare GTK 3 window: ${b} ms; the same bound to WebKitGTK: ${w} ms; korvid frame: ${k} ms"
awk -v k="$k" -v b="$b" -v w="$w" 'BEGIN {
  printf "korvid / bare GTK = %.2f (goal: at most 1.20)\n", k / b
  printf "korvid / bare GTK bound to WebKitGTK = %.2f\n", k / w }'

echo "== engine: process start to a local page's colour on screen (median of 9, alternating)"
page="file://$(cd "$(dirname "$0")" && pwd)/page.html"
data=$(mktemp -d /tmp/korvid-bench-web.XXXXXX)
# The bare view keeps its WebKit data in a folder of the run, as the engine does.
export XDG_DATA_HOME="$data/data" XDG_CACHE_HOME="$data/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
first() { "$build/bench/paintwait" 400 300 12ab34 "$@"; }
first "$build/bench/bare_webkit" "$page" >/dev/null
first "$build/bench/engine_view" "$page" >/dev/null
bare=() engine=()
for _ in 1 2 3 4 5 6 7 8 9; do
  bare+=("$(first "$build/bench/bare_webkit" "$page")")
  engine+=("$(first "$build/bench/engine_view" "$page")")
done
rm -rf "$data"
b=$(printf '%s\n' "${bare[@]}" | median)
e=$(printf '%s\n' "${engine[@]}" | median)
echo "bare WebKitGTK view: ${b} ms; engine view: ${e} ms"
awk -v e="$e" -v b="$b" 'BEGIN { printf "engine / bare = %.3f (goal: at most 1.05)\n", e / b }'

echo "== browser: process start to a local page's colour on screen through the command line (median of 9, alternating)"
data=$(mktemp -d /tmp/korvid-bench-web.XXXXXX)
export XDG_DATA_HOME="$data/data" XDG_CACHE_HOME="$data/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# The browser's first start writes its profile; the runs timed are later starts.
first "$build/korvid" "$page" >/dev/null
first "$build/bench/bare_webkit" "$page" >/dev/null
bare=() korvid=()
for _ in 1 2 3 4 5 6 7 8 9; do
  bare+=("$(first "$build/bench/bare_webkit" "$page")")
  korvid+=("$(first "$build/korvid" "$page")")
done
b=$(printf '%s\n' "${bare[@]}" | median)
k=$(printf '%s\n' "${korvid[@]}" | median)
echo "bare WebKitGTK view: ${b} ms; korvid: ${k} ms"
awk -v k="$k" -v b="$b" 'BEGIN { printf "korvid / bare = %.3f (goal: at most 1.05)\n", k / b }'

echo "== browser: resident memory of the process tree with that page shown, 2 s after its paint (median of 3)"
memory() { "$build/bench/memwait" 400 300 12ab34 2000 "$@" 2>/dev/null; }
bare=() korvid=()
for _ in 1 2 3; do
  bare+=("$(memory "$build/bench/bare_webkit" "$page")")
  korvid+=("$(memory "$build/korvid" "$page")")
done
b=$(printf '%s\n' "${bare[@]}" | median)
k=$(printf '%s\n' "${korvid[@]}" | median)
echo "bare WebKitGTK view: ${b} MiB; korvid: ${k} MiB (each process of the last korvid:)"
"$build/bench/memwait" 400 300 12ab34 2000 "$build/korvid" "$page" 2>&1 >/dev/null
awk -v k="$k" -v b="$b" 'BEGIN { printf "korvid / bare = %.3f (goal: at most 1.05)\n", k / b }'
rm -rf "$data"

echo "== browser: a second start with -A, from its start to the first instance's request for the address (median of 15)"
# The shared block of the hand-off is this run's alone where a /dev/shm of its own can be had.
mkdir -p "$KORVID_HOME/handoff"
h=$(KORVID_HOME="$KORVID_HOME/handoff" XDG_RUNTIME_DIR="$KORVID_HOME" \
    bash "$here/../tests/support/with-private-shm.sh" "$build/bench/handoffwait" 15 "$build/korvid" 2>/dev/null)
echo "hand-off: ${h} ms"
awk -v h="$h" 'BEGIN { printf "hand-off = %.1f ms (goal: at most 100 ms)\n", h }'

echo "== engine: text search, a step and the search from the top on 500 and 5,000 matches"
"$build/bench/engine_find"

echo "== browser: one process through ${LONGRUN_LOADS:-10000} page loads from a local server, the growth of its tree's resident memory after the first 500 (goal: at most 20 MB)"
# LONGRUN_LOADS=200 makes a quick try of it.
bash "$here/../tests/support/with-private-shm.sh" "$build/bench/longrun" "${LONGRUN_LOADS:-10000}" "$build/korvid"
