#!/bin/bash
# What an output scale costs the program, measured side by side: one
# headless sway session per scale and program (tests/support/
# wayland_session.sh, 1920 x 1080 device pixels), all at the same time, each
# program on Qt's Wayland platform; its CPU is read in the same windows of
# wall-clock time in every session, so that the machine's load, which
# changes from one second to the next on a shared machine, weighs on every
# scale alike. Scales measured one after the other (measure_wayland.sh)
# differ by as much as the load does between them.
#
#   bench/measure_scales.sh [--window SECONDS] [--windows N] [--scales "1 1.5 2"] GAME...
#
# Each GAME (a deskhunt binary, and others to compare it with, such as a
# build of another commit) must be readable and runnable by every user:
# the sessions run as a user of their own. Prints one line per window,
# scale and GAME (its index, from 1):
#   WINDOW SCALE GAME cpu_program%
# then, per GAME and scale, the median of the CPU and the median over the
# windows of its ratio to scale 1 in the same window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
window=10 windows=12 scales="1 1.5 2"
while [ $# -gt 0 ]; do
    case "$1" in
        --window) window=$2; shift 2 ;;
        --windows) windows=$2; shift 2 ;;
        --scales) scales=$2; shift 2 ;;
        *) break ;;
    esac
done
[ "${MEASURE_SCALES_INNER:-}" = yes ] || [[ " $scales " == *" 1 "* ]] ||
    { echo "measure_scales: the scales must include 1, which the others are compared with" >&2; exit 2; }
[ $# -ge 1 ] || { echo "usage: measure_scales.sh [--window S] [--windows N] [--scales LIST] GAME..." >&2; exit 2; }
pointer=$root/build/tests/wayland/virtual_pointer
[ -x "$pointer" ] || { echo "measure_scales: build $pointer first" >&2; exit 1; }

# Inside one session: the game at the scale, its CPU in each window from T0.
if [ "${MEASURE_SCALES_INNER:-}" = yes ]; then
    out=$1 game=$2 index=$3 scale=$4 t0=$5 window=$6 windows=$7
    cd "$DESKHUNT_TEST_DIR"
    cp "$root/Glass3.wav" .
    swaymsg output HEADLESS-1 scale "$scale" >/dev/null
    cpu_ns() {
        local total=0 used
        for stat in /proc/"$1"/task/*/schedstat; do
            read -r used _ <"$stat" 2>/dev/null && total=$((total + used))
        done
        echo "$total"
    }
    until_s() { awk -v t="$1" -v now="$(date +%s.%N)" 'BEGIN { d = t - now; print (d > 0 ? d : 0) }'; }
    QT_QPA_PLATFORM=wayland "$game" >/dev/null 2>"game.err" &
    pid=$!
    sleep "$(until_s "$t0")"
    for n in $(seq "$windows"); do
        c0=$(cpu_ns "$pid") w0=$(date +%s%N)
        sleep "$(until_s "$(awk -v t="$t0" -v n="$n" -v w="$window" 'BEGIN { print t + n * w }')")"
        c1=$(cpu_ns "$pid") w1=$(date +%s%N)
        awk -v n="$n" -v s="$scale" -v g="$index" -v c=$((c1 - c0)) -v w=$((w1 - w0)) \
            'BEGIN { printf "%d %s %d %.3f\n", n, s, g, 100 * c / w }' >>"$out"
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    grep '^deskhunt:' game.err >&2 || true
    exit 0
fi

work=$(mktemp -d /var/tmp/deskhunt-scales.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 777 "$work"
"$root/tests/wayland/background.py" 1920 1080 "$work/background.png"
chmod 644 "$work/background.png"
# Time for every session to come up and its game to settle.
t0=$(($(date +%s) + 30))
pids=()
index=0
for game in "$@"; do
    index=$((index + 1))
    for scale in $scales; do
        "$root/tests/support/wayland_session.sh" --pointer-tool "$pointer" \
            --size 1920x1080 --background "$work/background.png" -- \
            env MEASURE_SCALES_INNER=yes "$root/bench/measure_scales.sh" \
            "$work/rows" "$(realpath "$game")" "$index" "$scale" "$t0" "$window" "$windows" 2>>"$work/err" &
        pids+=($!)
    done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[ -s "$work/err" ] && cat "$work/err" >&2
[ "$status" = 0 ] || { echo "measure_scales: a session failed" >&2; exit 1; }
sort -n -k1,1 -k3,3 -k2,2 "$work/rows"
awk -v scales="$scales" '
    { cpu[$1, $2, $3] = $4; if ($3 > games) games = $3; n[$2, $3]++ }
    function median(a, k,    i, j, t) {
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    END {
        split(scales, s, " ")
        for (g = 1; g <= games; g++) for (i = 1; i in s; i++) {
            k = 0; r = 0
            for (w = 1; w <= n[s[i], g]; w++) {
                c[++k] = cpu[w, s[i], g]
                if (cpu[w, 1, g] > 0) ratio[++r] = cpu[w, s[i], g] / cpu[w, 1, g]
            }
            printf "game %d scale %s: CPU %.2f %%, %.2f times scale 1 (medians of %d windows)\n", g, s[i], median(c, k), median(ratio, r), k
        }
    }' "$work/rows"
