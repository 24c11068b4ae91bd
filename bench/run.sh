#!/bin/bash
# The playfield's cost, measured as a user would run it, beside peers on the
# same display in the same run. Installs what it needs, builds a release,
# and prints a table.
#
#   bench/run.sh            settle 2 s, measure 20 s, three rounds, start-up median of 5
#   bench/run.sh --short    a quick pass that only proves the bench works
#   bench/run.sh --wayland  the Wayland sessions alone (with --short after it: quick)
#
# The machine is shared and noisy: every CPU figure is the median over the
# rounds, and the ratio to xpenguins is taken within each round (the same
# display, one program right after the other) before its median is taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
settle=2 seconds=20 starts=5 kills=9 rounds=3 sizes="1920x1080 3840x2160" x11=yes
if [ "${1:-}" = "--wayland" ]; then
    x11=
    shift
fi
if [ "${1:-}" = "--short" ]; then
    settle=1 seconds=2 starts=1 kills=2 rounds=1 sizes="1920x1080"
fi

"$root/tools/install_packages.sh" --tests xpenguins xsnow linux-perf >/dev/null
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target deskhunt desktop_window map_time core_bench tick_probe \
    floor x11_floor virtual_pointer >/dev/null

game="$build/platform/qt/deskhunt"
work=$(mktemp -d /tmp/deskhunt-bench.XXXXXX)
# The Wayland session runs as a user of its own: its files where it can read them.
wayland=$(mktemp -d /var/tmp/deskhunt-bench-wayland.XXXXXX)
chmod 755 "$wayland"
trap 'rm -rf "$work" "$wayland"' EXIT
cp "$root/Glass3.wav" "$work/"
cd "$work"

measure() {  # NAME STARTS PROGRAM ARGS...
    local name=$1 n=$2
    shift 2
    "$root/bench/measure_display.sh" "$name" "$settle" "$seconds" "$n" "$build/bench/map_time" -- "$@"
}

results="$work/results" ticks="$work/ticks" wayland_results="$work/wayland"
for size in $([ -n "$x11" ] && echo "$sizes"); do
    "$root/tests/support/with_display.sh" --screen "${size}x24" \
        --desktop-tool "$build/tests/desktop_window" --desktop --pattern -- bash -c "
        $(declare -f measure)
        root='$root' settle=$settle seconds=$seconds build='$build'
        for round in \$(seq $rounds); do
            starts=0
            [ \$round = 1 ] && starts=$starts
            measure deskhunt \$starts '$game' | sed \"s/^/\$round /\"
            measure xpenguins 0 /usr/bin/xpenguins -n 20 -m 16 | sed \"s/^/\$round /\"
            measure xsnow 0 /usr/games/xsnow -hidemenu | sed \"s/^/\$round /\"
            measure floor 0 '$build/bench/floor' | sed \"s/^/\$round /\"
            measure x11floor 0 '$build/bench/x11_floor' | sed \"s/^/\$round /\"
        done
    " | sed "s/^/$size /" >>"$results"
    # The playfield's own code with a record of its ticks and kills.
    "$root/tests/support/with_display.sh" --screen "${size}x24" \
        --desktop-tool "$build/tests/desktop_window" --desktop --pattern -- \
        "$build/bench/tick_probe" "$settle" "$seconds" "$kills" "$work/ticks-$size.txt" |
        sed "s/^/$size /" >>"$ticks"
done

# The same playfield in a headless Wayland session (sway with its pixman
# renderer), on Qt's Wayland platform and with xcb on XWayland one right
# after the other in each round: the program's, the compositor's and
# XWayland's CPU side by side.
"$root/tests/support/wayland_stage.sh" "$root" "$wayland/tree" "$game" "$build/tests/wayland/virtual_pointer"
staged=$wayland/tree
for size in $sizes; do
    "$root/tests/wayland/background.py" "${size%x*}" "${size#*x}" "$wayland/background.png"
    chmod 644 "$wayland/background.png"
    "$staged/tests/support/wayland_session.sh" --size "$size" \
        --pointer-tool "$staged/${build#"$root"/}/tests/wayland/virtual_pointer" \
        --background "$wayland/background.png" -- \
        "$staged/bench/measure_wayland.sh" "$staged/${game#"$root"/}" "$settle" "$seconds" "$starts" \
        "$rounds" "$staged" |
        sed "s/^/sway $size /" >>"$wayland_results"
done

if [ -n "$x11" ]; then
    echo
    echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores of $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), Xvfb; settle ${settle} s, measure ${seconds} s; CPU: median of $rounds rounds."
    echo
    printf '| %-9s | %-9s | %9s | %9s | %9s | %11s | %12s | %12s | %9s |\n' \
        screen program "program %" "X server %" "total %" "peak RSS MB" "start-up ms" "vs xpenguins" "vs floor"
    printf '|%s|\n' "-----------|-----------|-----------|-----------|-----------|-------------|--------------|--------------|-----------"
    awk -f "$root/bench/table.awk" "$results"

    echo
    echo "Ticks and kills (bench/tick_probe: the same playfield code, recording; ${seconds} s, kills right after a tick):"
    echo
    printf '| %-9s | %9s | %22s | %26s |\n' screen "ticks/s" "99th pct interval ms" "move to dead picture ms"
    printf '|%s|\n' "-----------|-----------|------------------------|----------------------------"
    awk '{ printf "| %-9s | %9.2f | %22.2f | %26s |\n", $1, $2, $3, ($4 < 0 ? "-" : sprintf("%.2f (median of %d)", $4, $5)) }' "$ticks"

    echo
    echo "Game logic alone (Google Benchmark, median of 5):"
    "$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_min_time=0.2 2>/dev/null | grep -E '_median'
fi

echo
echo "Wayland (headless sway 1.7, pixman renderer; the playfield on Qt's Wayland platform and with xcb on XWayland, one after the other in each round; CPU: median of $rounds rounds of ${seconds} s; vs xcb: the round's total over xcb's total, median; start-up to the playfield in sway's tree with the portal warm):"
echo
printf '| %-7s | %-9s | %-8s | %9s | %12s | %10s | %9s | %11s | %11s | %6s |\n' \
    session screen platform "program %" "compositor %" "XWayland %" "total %" "peak RSS MB" "start-up ms" "vs xcb"
printf '|%s|\n' "---------|-----------|----------|-----------|--------------|------------|-----------|-------------|-------------|--------"
awk -f "$root/bench/wayland_table.awk" "$wayland_results"
