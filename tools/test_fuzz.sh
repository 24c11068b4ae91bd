#!/bin/bash
# Coverage-guided fuzzing of the two inputs from outside: the glass sound's
# wave file (read and decoded as the sound's thread does) and the screenshot
# portal's picture (from the file's bytes to the cropped copy). Builds
# tests/fuzz with clang, libFuzzer, AddressSanitizer and UBSan into
# build-fuzz, then runs both targets side by side for DESKHUNT_FUZZ_SECONDS
# (60) each, starting from the seed corpus in tests/fuzz/corpus/ (which
# holds what fuzzing once found). Fails on any finding: a crash, a sanitizer
# report, a leak, an input that takes over 5 s, or more memory than a
# screen's worth. The corpus is fuzzed in a scratch copy: what libFuzzer
# adds to it, and any finding, stays out of the tree (a finding is printed
# in hex and kept under DESKHUNT_FUZZ_KEEP=DIR if set).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
seconds=${DESKHUNT_FUZZ_SECONDS:-60}
jobs=${DESKHUNT_JOBS:-4}
scratch=$(mktemp -d /tmp/deskhunt-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; echo "test_fuzz: configure failed"; exit 1; }
cmake --build "$build" -j"$jobs" || { echo "test_fuzz: the build failed"; exit 1; }

# name | target | corpus | largest input | libFuzzer's other options
targets=(
    "wave|fuzz_wave|wave|16384|"
    "picture|fuzz_portal_picture|picture|16384|-dict=$root/tests/fuzz/png.dict"
)
pids=()
for row in "${targets[@]}"; do
    IFS='|' read -r name target corpus max_len options <<<"$row"
    mkdir -p "$scratch/$name/corpus" "$scratch/$name/findings"
    cp "$root/tests/fuzz/corpus/$corpus"/* "$scratch/$name/corpus/"
    # Leaks inside Qt's uninstrumented libraries are not ours.
    LSAN_OPTIONS="suppressions=$root/tests/qt/lsan.supp:print_suppressions=0" \
        "$build/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=256 \
        -max_len="$max_len" $options -print_final_stats=1 -artifact_prefix="$scratch/$name/findings/" \
        "$scratch/$name/corpus" >"$scratch/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    IFS='|' read -r name target _ <<<"${targets[$i]}"
    wait "${pids[$i]}"
    status=$?
    runs=$(awk '/stat::number_of_executed_units:/ {print $2}' "$scratch/$name.log")
    findings=$(find "$scratch/$name/findings" -type f | wc -l)
    if [ "$status" = 0 ] && [ "$findings" = 0 ]; then
        echo "ok: $target: ${runs:-?} inputs in ${seconds} s, $(ls "$scratch/$name/corpus" | wc -l) in the corpus, no finding"
        continue
    fi
    failed=1
    echo "FAIL: $target: exit code $status, $findings findings"
    grep -v '^#\|^INFO:\|^\s*$' "$scratch/$name.log" | head -60
    for finding in "$scratch/$name/findings"/*; do
        [ -f "$finding" ] || continue
        echo "--- $(basename "$finding") ($(stat -c %s "$finding") bytes): $(head -c 4096 "$finding" | od -An -tx1 -v | tr -d " \n")"
        [ -n "${DESKHUNT_FUZZ_KEEP:-}" ] && cp "$finding" "$DESKHUNT_FUZZ_KEEP/$name-$(basename "$finding")"
    done
done
exit $failed
