#!/usr/bin/env bash
# Builds the profile reader's fuzz target with clang's libFuzzer (address and undefined
# behaviour checks on) and runs it for FUZZ_SECONDS (default 600) on a corpus in the build, seeded with the
# small valid profiles in bench/fuzz-seed.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$build/fuzz"
mkdir -p "$out/corpus"
cp -n "$root"/bench/fuzz-seed/*.ini "$out/corpus/"   # valid profiles to start from
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/bench/profile_fuzz.cpp" "$root/src/platform/profile.cpp" \
  -o "$out/profile_fuzz"
"$out/profile_fuzz" -max_total_time="${FUZZ_SECONDS:-600}" -max_len=4096 -print_final_stats=1 \
  "$out/corpus"
