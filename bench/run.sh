#!/bin/bash
# The playfield's cost, measured as a user would run it, beside peers on the
# same display in the same run. Installs what it needs, builds a release,
# and prints a table.
#
#   bench/run.sh            settle 2 s, measure 20 s, three rounds, start-up median of 5
#   bench/run.sh --short    a quick pass that only proves the bench works
#   bench/run.sh --wayland  the Wayland sessions alone (with --short after it: quick)
#
# The Wayland sessions are those of the tests (sway, KWin, GNOME Shell; --short
# runs sway and KWin), each that can start here; one that cannot is left out
# with a line under the table.
#
# The machine is shared and noisy: every CPU figure is the median over the
# rounds, and the ratio to xpenguins is taken within each round (the same
# display, one program right after the other) before its median is taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
settle=2 seconds=20 starts=5 kills=9 rounds=3 sizes="1920x1080 3840x2160" x11=yes
wayland_sessions="sway kwin gnome"
if [ "${1:-}" = "--wayland" ]; then
    x11=
    shift
fi
if [ "${1:-}" = "--short" ]; then
    settle=1 seconds=2 starts=1 kills=2 rounds=1 sizes="1920x1080" wayland_sessions="sway kwin"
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

results="$work/results" ticks="$work/ticks" wayland_results="$work/wayland" wayland_ticks="$work/wayland-ticks"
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
        env -u WAYLAND_DISPLAY "$build/bench/tick_probe" "$settle" "$seconds" "$kills" "$work/ticks-$size.txt" |
        sed "s/^/$size /" >>"$ticks"
done

# The same playfield in the headless Wayland sessions of the tests (sway
# with its pixman renderer, KWin and GNOME Shell composing in software on
# llvmpipe), on Qt's Wayland platform and with xcb on Xwayland one right
# after the other in each round: the program's, the compositor's and
# Xwayland's CPU side by side. KWin takes two cores and more at 1920x1080
# already, GNOME Shell nearly two for an Xwayland window, so they run at that
# size alone; GNOME Shell's session
# alone takes some 15 s to come up, so --short leaves it out.
pointer=$build/tests/wayland/virtual_pointer desktop=$build/tests/desktop_window probe=$build/bench/tick_probe
"$root/tests/support/wayland_stage.sh" "$root" "$wayland/tree" "$game" "$pointer" "$desktop" "$probe"
staged=$wayland/tree
pointer=$staged/${pointer#"$root"/} desktop=$staged/${desktop#"$root"/} probe=$staged/${probe#"$root"/}
# One session at one size: SESSION SIZE. A session that cannot start here
# (not installed, or it does not come up) is left out, with one line in
# $left_out; a measurement that fails once it is up fails the bench.
measure_session() {
    local name=$1 size=$2 status=0 session scales=
    # sway at 1920 x 1080 at laptops' output scales too, in the same session.
    [ "$name" = sway ] && [ "$size" = 1920x1080 ] && scales="1.5 2"
    local out=$work/session.out err=$work/session.err picture=$wayland/background-$size
    [ -e "$picture.png" ] || "$root/tests/wayland/background.py" "${size%x*}" "${size#*x}" "$picture.png"
    [ -e "$picture.ppm" ] || "$root/tests/wayland/background.py" "${size%x*}" "${size#*x}" "$picture.ppm"
    chmod 644 "$picture".*
    case $name in
        sway) session=(wayland_session.sh --pointer-tool "$pointer" --background "$picture.png") ;;
        kwin) session=(kde_session.sh --pointer-tool "$pointer" --desktop-tool "$desktop" --background "$picture.ppm") ;;
        gnome) session=(gnome_session.sh --background "$picture.png") ;;
    esac
    "$staged/tests/support/${session[0]}" "${session[@]:1}" --size "$size" -- \
        "$staged/bench/measure_wayland.sh" "$staged/${game#"$root"/}" "$settle" "$seconds" "$starts" \
        "$rounds" "$staged" "$probe" "$kills" "$scales" >"$out" 2>"$err" || status=$?
    if ! grep -q "^session $name\$" "$out"; then
        echo "No $name session on this machine, left out: $(grep -m1 . "$err" || echo "${session[0]} ended with $status")" >>"$left_out"
        return 0
    fi
    cat "$err" >&2
    if [ "$status" != 0 ]; then
        echo "bench: the measurement in the $name session failed" >&2
        exit 1
    fi
    # A row at a scale: its screen is SIZE@SCALE.
    grep -v -e '^session ' -e '^ticks ' "$out" | sed -E "s/^@([0-9.]+) /$name $size@\1 /; t; s/^/$name $size /" \
        >>"$wayland_results"
    sed -n "s/^ticks /$name $size /p" "$out" >>"$wayland_ticks"
}
left_out=$work/left-out
: >"$left_out"
for name in $wayland_sessions; do
    for size in $([ "$name" = sway ] && echo "$sizes" || echo 1920x1080); do
        measure_session "$name" "$size"
    done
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
versions=$(dpkg-query -W -f '${Package} ${Version}, ' sway kwin-wayland gnome-shell 2>/dev/null | sed 's/, $//' || true)
echo "Wayland (headless sessions: sway with its pixman renderer, KWin and GNOME Shell in software on llvmpipe; $versions; the playfield on Qt's Wayland platform and with xcb on XWayland, one after the other in each round; CPU: median of $rounds rounds of ${seconds} s; vs xcb: the round's figure over xcb's in the same round, median, for the program alone and for the total of program, compositor and XWayland; start-up to the playfield among the compositor's windows with the portal warm; a screen WxH@S is sway's output of WxH device pixels at scale S, in the same session as WxH):"
echo
printf '| %-7s | %-13s | %-8s | %9s | %12s | %10s | %9s | %11s | %11s | %14s | %12s |\n' \
    session screen platform "program %" "compositor %" "XWayland %" "total %" "peak RSS MB" "start-up ms" \
    "program vs xcb" "total vs xcb"
printf '|%s|\n' "---------|---------------|----------|-----------|--------------|------------|-----------|-------------|-------------|----------------|--------------"
awk -f "$root/bench/wayland_table.awk" "$wayland_results"
echo
echo "Ticks and kills in the Wayland sessions (bench/tick_probe, ${seconds} s on each platform; kills right after a tick, watched where a second client can move the pointer and copy the output, which sway allows: from the move to the first output frame sway composes with the dead picture, its wait for its next repaint (60 Hz) included):"
echo
printf '| %-7s | %-9s | %-8s | %9s | %22s | %26s |\n' session screen platform "ticks/s" "99th pct interval ms" \
    "move to dead picture ms"
printf '|%s|\n' "---------|-----------|----------|-----------|------------------------|----------------------------"
awk '{ printf "| %-7s | %-9s | %-8s | %9.2f | %22.2f | %26s |\n", $1, $2, $3, $4, $5,
       ($6 < 0 ? "-" : sprintf("%.2f (median of %d)", $6, $7)) }' "$wayland_ticks"
if [ -s "$left_out" ]; then
    echo
    cat "$left_out"
fi
