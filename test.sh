#!/bin/bash
# Installs what is missing, builds everything and runs every test. GUI tests
# start their own X server and sound server. Exits non-zero if anything fails.
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
failed=()

stage() {
    local name=$1
    shift
    echo "=== $name"
    if "$@"; then
        echo "=== $name: passed"
    else
        echo "=== $name: FAILED"
        failed+=("$name")
    fi
}

build_and_test() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
        cmake --build "$dir" -j"$jobs" &&
        ctest --test-dir "$dir" --output-on-failure --timeout 600
}

tools/install_packages.sh || { echo "test.sh: could not install the packages"; exit 1; }

stage "build and test" build_and_test build
stage "sanitizers (address, undefined)" build_and_test build-asan -DDESKHUNT_SANITIZE=ON
for extra in tools/test_*.sh; do
    [ -x "$extra" ] && stage "$(basename "$extra" .sh)" "$extra"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}"
    exit 1
fi
echo "test.sh: all passed"
