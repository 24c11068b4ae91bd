#!/bin/bash
# ThreadSanitizer over everything that runs more than one thread: the Qt
# front end's tests, the end-to-end test of deskhunt and the robustness
# tests, built with -fsanitize=thread into build-tsan. Fails on any race
# that ThreadSanitizer reports, in any process of any test (the reports go
# to files, since some scripts swallow a child's stderr), and on any test
# that fails.
#
# Debian's Qt is not instrumented: ThreadSanitizer ignores what happens
# inside it (and so cannot see a race whose other side is in Qt, nor the
# order Qt's own locks give: tests/support/tsan.supp says which reports that
# leaves to pass over), and processes that start xdotool must not die after
# the fork.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-tsan
jobs=${DESKHUNT_JOBS:-$(nproc 2>/dev/null || echo 2)}
reports=$(mktemp -d /tmp/deskhunt-tsan.XXXXXX)
trap 'rm -rf "$reports"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDESKHUNT_TSAN=ON >"$reports/configure.log" 2>&1 ||
    { cat "$reports/configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" || { echo "test_tsan: the build failed"; exit 1; }

export TSAN_OPTIONS="ignore_noninstrumented_modules=1 die_after_fork=0 halt_on_error=0 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp log_path=$reports/tsan"
# The widest screen takes a minute even without the sanitizer; the other
# screens cover the same code.
ctest --test-dir "$build" -L 'gui|e2e|robustness' -E 'robustness_screen_8k' \
    --output-on-failure --timeout 600 -j"$(( jobs > 4 ? 4 : jobs ))"
tests=$?

found=0
for report in "$reports"/tsan.*; do
    [ -e "$report" ] || continue
    if grep -q "ThreadSanitizer" "$report"; then
        echo "=== $(basename "$report"):"
        cat "$report"
        found=1
    fi
done
if [ "$found" != 0 ]; then
    echo "test_tsan: ThreadSanitizer reported a race (above)"
    exit 1
fi
if [ "$tests" != 0 ]; then
    echo "test_tsan: tests failed under ThreadSanitizer"
    exit 1
fi
echo "test_tsan: no race reported"
