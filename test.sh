#!/bin/bash
# Installs what is missing, builds everything and runs every test. GUI tests
# start their own X server and sound server. Exits non-zero if anything fails.
#
# The main build and its tests run first; then the slow stages (sanitizers,
# the Windows build under wine, the desktops, the benchmark, the package...)
# run side by side, each in its own build folder and on X servers of its own,
# with their output in logs/. A failed stage's log is printed at the end.
set -uo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
logs=$PWD/logs
rm -rf "$logs"
mkdir -p "$logs"
failed=()

build_and_test() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" &&
        cmake --build "$dir" -j"$jobs" &&
        ctest --test-dir "$dir" --output-on-failure --timeout 600 -j"$(( (jobs + 1) / 2 ))"
}

tools/install_packages.sh --tests || { echo "test.sh: could not install the packages"; exit 1; }

start=$SECONDS
echo "=== build and test"
if build_and_test build; then
    echo "=== build and test: passed ($((SECONDS - start)) s)"
else
    echo "=== build and test: FAILED"
    failed+=("build and test")
fi

# The slow stages, side by side.
names=()
pids=()
run_parallel() {
    local name=$1
    shift
    echo "=== $name: started (log: logs/$name.log)"
    ( local t=$SECONDS; "$@" >"$logs/$name.log" 2>&1; rc=$?
      echo "=== $name: $([ $rc -eq 0 ] && echo passed || echo FAILED) ($((SECONDS - t)) s)"
      exit $rc ) &
    names+=("$name")
    pids+=($!)
}

run_parallel sanitizers build_and_test build-asan -DDESKHUNT_SANITIZE=ON
for extra in tools/test_*.sh; do
    [ -x "$extra" ] && run_parallel "$(basename "$extra" .sh)" "$extra"
done

for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        failed+=("${names[$i]}")
        echo "----- logs/${names[$i]}.log (last 200 lines)"
        tail -n 200 "$logs/${names[$i]}.log"
        echo "-----"
    fi
done

echo "test.sh: $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}"
    exit 1
fi
echo "test.sh: all passed"
