#!/bin/bash
# Runs inside the headless Wayland session (tests/support/wayland_session.sh):
# the playfield with Qt's Wayland platform and with xcb on XWayland, one
# right after the other in each round, measured as measure_display.sh
# measures it on X11, the compositor (sway) standing in for the X server and
# XWayland's share beside it. Start-up is from launch to the playfield in
# sway's tree, full screen, with the portal warm (one start before the timed
# ones), on Qt's Wayland platform; swaymsg is polled, so it is some 5 ms
# coarse.
#
#   measure_wayland.sh GAME SETTLE SECONDS STARTS ROUNDS SOURCE_DIR
#
# Prints one line per round and platform:
#   ROUND PLATFORM cpu_program% cpu_compositor% peak_rss_MB startup_ms cpu_xwayland%
set -euo pipefail
game=$1 settle=$2 seconds=$3 starts=$4 rounds=$5 root=$6
cd "${DESKHUNT_TEST_DIR:?run under wayland_session.sh}"
cp "$root/Glass3.wav" .

shown() { swaymsg -t get_tree | grep -q '"name": "Form1"'; }
start_once() {
    local t0 t1 pid
    t0=$(date +%s%N)
    QT_QPA_PLATFORM=wayland "$game" >/dev/null 2>>game.err &
    pid=$!
    for _ in $(seq 2000); do
        shown && break
        sleep 0.002
    done
    t1=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 500); do
        shown || break
        sleep 0.01
    done
    echo $(( (t1 - t0) / 1000000 ))
}

startup=-
if [ "$starts" -gt 0 ]; then
    start_once >/dev/null  # the portal's services start on the first call
    times=()
    for _ in $(seq "$starts"); do times+=("$(start_once)"); done
    startup=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
fi
# sway starts XWayland when the first X client connects, and keeps it.
DISPLAY=$DISPLAY xprop -root >/dev/null 2>&1 || true
xwayland=$(pgrep -x Xwayland | head -1 || true)
for round in $(seq "$rounds"); do
    for platform in wayland xcb; do
        QT_QPA_PLATFORM=$platform XVFB_PID=$SWAY_PID XWAYLAND_PID=${xwayland:-none} \
            "$root/bench/measure_display.sh" "$platform" "$settle" "$seconds" 0 /bin/false -- \
            "$game" 2>>game.err |
            awk -v r="$round" -v s="$startup" -v p="$platform" \
                '{ $5 = (r == 1 && p == "wayland" ? s : "-"); print r, $0 }'
    done
done
if grep -q '^deskhunt:' game.err; then
    echo "measure_wayland: $(grep '^deskhunt:' game.err | head -1)" >&2
    exit 1
fi
