#!/usr/bin/env bash
# Runs every test of a sanitizer build (make test-sanitize) with address, leak and
# undefined-behaviour checks that stop a program at its first report; the programs the
# tests start (the browser, the editor, the test helpers) run with the same checks.
# Reports are written to files, so that a report from a program whose exit nobody checks
# still fails the run; suppressions come from tests/support/sanitizers.supp alone.
set -euo pipefail
build=${1:-build-sanitize}
root=$(cd "$(dirname "$0")/.." && pwd)
reports=$(mktemp -d /tmp/korvid-sanitize.XXXXXX)
trap 'rm -rf "$reports"' EXIT

# Each checker refuses the others' kinds of line, so the one file is split by kind.
supp="$root/tests/support/sanitizers.supp"
grep -E '^leak:' "$supp" > "$reports/lsan.supp" || true
grep -E '^(interceptor_[a-z_]+|odr_violation):' "$supp" > "$reports/asan.supp" || true
grep -vE '^(#|$|leak:|interceptor_[a-z_]+:|odr_violation:)' "$supp" > "$reports/ubsan.supp" || true

# Tests that start a program as another user (the installed browser as nobody) need to
# reach the suppressions and leave their reports.
mkdir "$reports/logs"
chmod 755 "$reports"
chmod 1777 "$reports/logs"
# The browser loads its engine library at run time, and the engine's libraries bring their
# own thread-local blocks; the checker's tracking of such blocks (intercept_tls_get_addr) reads
# a wrong range for them with this glibc and kills the leak check at the program's exit, so it
# is off: blocks it no longer scans could only add reports, never hide one.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0:suppressions=$reports/asan.supp:log_path=$reports/logs/asan"
export LSAN_OPTIONS="suppressions=$reports/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$reports/ubsan.supp:log_path=$reports/logs/ubsan"

status=0
bash "$root/scripts/run-tests.sh" "$build" || status=$?

found=0
for log in "$reports"/logs/*; do
  [ -e "$log" ] || continue
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
    echo "== sanitizer report: $log"
    cat "$log"
    found=1
  fi
done
if [ "$found" = 1 ]; then
  echo "test-sanitize: the checks above reported faults" >&2
  status=1
fi
exit "$status"
