#!/bin/bash
# Installs what is missing, builds everything and runs every test. GUI tests
# start their own X server and sound server. Exits non-zero if anything fails.
#
# The main build and its tests run first; then the slow stages (sanitizers,
# the Windows build under wine, the desktops, the benchmark, the package...)
# run side by side, each in its own build folder and on X servers of its own,
# with their output in logs/. A failed stage's log is printed at the end.
#
# At most one slow stage per core runs at once (DESKHUNT_STAGES=N sets
# another number): on a large machine that is all of them, on two cores
# two at a time, so that a stage's waits and time bounds meet a machine
# that is busy, not one that is drowning. Each stage still builds with
# one job per core: on a large machine with every stage at once that asks
# for more jobs than cores, which costs little, and a stage that runs
# alone near the end gets the whole machine.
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

# The slow stages, the longest first (as they take on a machine of a few
# cores), so that the last ones to start are short. A tools/test_*.sh not
# named here runs after those that are.
longest_first=(test_tsan test_trixie test_pipewire test_win32 test_wayland test_gnome test_bench test_kde test_fuzz
    test_screenshot test_package test_packages test_desktops)
stages=(sanitizers)  # the build with AddressSanitizer and UBSan, the longest
for name in "${longest_first[@]}"; do
    [ -x "tools/$name.sh" ] && stages+=("$name")
done
for extra in tools/test_*.sh; do
    name=$(basename "$extra" .sh)
    [ -x "$extra" ] && [[ " ${stages[*]} " != *" $name "* ]] && stages+=("$name")
done
run_stage() {
    if [ "$1" = sanitizers ]; then
        build_and_test build-asan -DDESKHUNT_SANITIZE=ON
    else
        "tools/$1.sh"
    fi
}

at_once=${DESKHUNT_STAGES:-$(( jobs > 2 ? jobs : 2 ))}
echo "=== ${#stages[@]} slow stages, at most $at_once at once"
declare -A stage_of=()
finish_one() {
    local pid rc=0
    wait -n -p pid || rc=$?
    local name=${stage_of[$pid]}
    unset "stage_of[$pid]"
    if [ "$rc" -ne 0 ]; then
        failed+=("$name")
    fi
}
for name in "${stages[@]}"; do
    while [ ${#stage_of[@]} -ge "$at_once" ]; do finish_one; done
    echo "=== $name: started (log: logs/$name.log)"
    ( t=$SECONDS; run_stage "$name" >"$logs/$name.log" 2>&1; rc=$?
      echo "=== $name: $([ $rc -eq 0 ] && echo passed || echo FAILED) ($((SECONDS - t)) s)"
      exit $rc ) &
    stage_of[$!]=$name
done
while [ ${#stage_of[@]} -gt 0 ]; do finish_one; done

for name in "${stages[@]}"; do
    [[ " ${failed[*]} " == *" $name "* ]] || continue
    echo "----- logs/$name.log (last 200 lines)"
    tail -n 200 "$logs/$name.log"
    echo "-----"
done

echo "test.sh: $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: failed: ${failed[*]}"
    exit 1
fi
echo "test.sh: all passed"
