#!/usr/bin/env bash
# Runs every fuzz target of a libFuzzer build (make fuzz) for FUZZ_SECONDS each (default
# 600), from its corpus in the repository. What a run adds to the corpus stays in the build
# folder (BUILD/fuzz-work/NAME/corpus), and so does an input that fails, whose name is
# printed. Fails when any target finds a fault. FUZZ_TARGETS="name ..." runs only those.
set -euo pipefail
build=${1:?usage: run.sh BUILD}
seconds=${FUZZ_SECONDS:-600}
dir="$build/tests/fuzz"
work="$build/fuzz-work"
status=0
# Leaks and undefined behaviour fail the target as a crash does.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
while read -r name maxlen corpus; do
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  echo "== fuzz $name: $seconds s, inputs up to $maxlen bytes, from $corpus"
  # A single input that takes 10 s is a hang: reading costs time in proportion to the bytes.
  if ! "$dir/fuzz_$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
      "$work/$name/corpus" "$corpus" 2>"$work/$name/log"; then
    tail -n 60 "$work/$name/log"
    echo "fuzz $name FAILED; the input is in $work/$name/artifacts/"
    status=1
  else
    grep -E '^stat::|^Done' "$work/$name/log" || true
  fi
done < "$dir/fuzz-targets.txt"
exit $status
