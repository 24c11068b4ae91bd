#!/bin/bash
# Runs inside a headless Wayland session (tests/support/wayland_session.sh,
# kde_session.sh or gnome_session.sh): the playfield with Qt's Wayland
# platform and with xcb on Xwayland, one right after the other in each
# round, measured as measure_display.sh measures it on X11, the compositor
# (sway, kwin_wayland or gnome-shell, whichever runs in the session) standing
# in for the X server and Xwayland's share beside it.
#
# Start-up is from launch to the playfield among the compositor's windows,
# with the portal warm (one start before the timed ones), on Qt's Wayland
# platform; the compositor is asked by polling (sway's tree through swaymsg,
# some 5 ms coarse; KWin's window list through its window runner on D-Bus,
# some 15 ms coarse). GNOME Shell 43 lists its windows only to its own
# portal backends, so there the start-up is not measured ("-").
#
# With TICK_PROBE (bench/tick_probe) it then times the ticks on each
# platform, and KILLS kills where the compositor lets a second client move
# the pointer and copy the output (sway; see tick_probe.cpp).
#
#   measure_wayland.sh GAME SETTLE SECONDS STARTS ROUNDS SOURCE_DIR [TICK_PROBE KILLS [SCALES]]
#
# With SCALES (sway alone, a list such as "1.5 2") the rounds are measured
# again at each of those output scales, set in the same session (before
# the ticks, which are at scale 1).
#
# Prints first "session NAME" (sway, kwin or gnome), then one line per round
# and platform:
#   ROUND PLATFORM cpu_program% cpu_compositor% peak_rss_MB startup_ms cpu_xwayland%
# and those at a scale S after "@S ", their start-up "-";
# and with TICK_PROBE one line per platform:
#   ticks PLATFORM ticks_per_s 99th_pct_interval_ms median_kill_ms|-1 kills_seen
set -euo pipefail
game=$1 settle=$2 seconds=$3 starts=$4 rounds=$5 root=$6 probe=${7:-} kills=${8:-0} scales=${9:-}
cd "${DESKHUNT_TEST_DIR:?run under a session of tests/support}"
cp "$root/Glass3.wav" .

# The session scripts name their compositor (SWAY_PID, KWIN_PID,
# GNOME_SHELL_PID): other sessions may run beside this one, as the user
# of this one, when the test stages run side by side. Without a name, the
# user's only one.
own() { pgrep -u "$(id -u)" -x "$1" | head -1; }

shown_sway() { swaymsg -t get_tree | grep -q '"name": "Form1"'; }
shown_kwin() {
    gdbus call --session --dest org.kde.KWin --object-path /WindowsRunner \
        --method org.kde.krunner1.Match Form1 2>/dev/null | grep -q "'Form1', 'wayland'"
}
if [ -n "${SWAYSOCK:-}" ]; then
    session=sway compositor=${SWAY_PID:-$(own sway)} shown=shown_sway
elif [ -n "${KWIN_PID:-}" ] || { [ -z "${GNOME_SHELL_PID:-}" ] && [ -n "$(own kwin_wayland)" ]; }; then
    session=kwin compositor=${KWIN_PID:-$(own kwin_wayland)} shown=shown_kwin
elif [ -n "${GNOME_SHELL_PID:-}" ] || [ -n "$(own gnome-shell)" ]; then
    session=gnome compositor=${GNOME_SHELL_PID:-$(own gnome-shell)} shown=
    # The screenshot allowed beforehand, as a player allows it at the first
    # start: otherwise every start waits on GNOME's dialog.
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
        screenshot true screenshot '' "['yes']" >/dev/null
else
    echo "measure_wayland: no sway, kwin_wayland or gnome-shell of this session's user runs" >&2
    exit 1
fi
echo "session $session"

start_once() {
    local t0 t1 pid
    t0=$(date +%s%N)
    QT_QPA_PLATFORM=wayland "$game" >/dev/null 2>>game.err &
    pid=$!
    for _ in $(seq 2000); do
        "$shown" && break
        sleep 0.002
    done
    t1=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 500); do
        "$shown" || break
        sleep 0.01
    done
    echo $(( (t1 - t0) / 1000000 ))
}

startup=-
if [ "$starts" -gt 0 ] && [ -n "$shown" ]; then
    start_once >/dev/null  # the portal's services start on the first call
    times=()
    for _ in $(seq "$starts"); do times+=("$(start_once)"); done
    startup=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
fi
# sway starts Xwayland when the first X client connects; sway 1.10 has it
# quit 10 s after the last one leaves (-terminate 10), and starts a new one
# at the next. KWin and GNOME Shell start it with the session. An idle X
# client of the bench's holds it from here to the end, so that it is one
# process all along, as on a desktop where any X program runs: its share is
# then counted in every round.
display_number=${DISPLAY#*:}
display_number=${display_number%%.*}
xprop -root -spy WM_NAME >/dev/null 2>&1 &
holder=$!
trap 'kill "$holder" 2>/dev/null || true' EXIT
xwayland=
for _ in $(seq 600); do
    # The one serving this session's display (other sessions may run
    # beside it), else the newest: one that was quitting as the holder
    # came may linger.
    xwayland=$(pgrep -n -u "$(id -u)" -f "^(/usr/bin/)?Xwayland :${display_number}( |\$)" ||
        pgrep -n -u "$(id -u)" -x Xwayland || true)
    [ -n "$xwayland" ] && xprop -root WM_NAME >/dev/null 2>&1 && break
    xwayland=
    sleep 0.05
done
if [ -z "$xwayland" ] || ! kill -0 "$holder" 2>/dev/null; then
    echo "measure_wayland: no Xwayland answered within 30 s" >&2
    exit 1
fi
# rounds PREFIX STARTUP: the rounds, each line after PREFIX.
rounds() {
    for round in $(seq "$rounds"); do
        for platform in wayland xcb; do
            QT_QPA_PLATFORM=$platform XVFB_PID=$compositor XWAYLAND_PID=${xwayland:-none} \
                "$root/bench/measure_display.sh" "$platform" "$settle" "$seconds" 0 /bin/false -- \
                "$game" 2>>game.err |
                awk -v pre="$1" -v r="$round" -v s="$2" -v p="$platform" \
                    '{ $5 = (r == 1 && p == "wayland" ? s : "-"); print pre r, $0 }'
        done
    done
}
rounds "" "$startup"
if [ "$session" = sway ] && [ -n "$scales" ]; then
    for scale in $scales; do
        swaymsg output HEADLESS-1 scale "$scale" >/dev/null
        rounds "@$scale " -
    done
    swaymsg output HEADLESS-1 scale 1 >/dev/null
fi
if [ -n "$probe" ]; then
    for platform in wayland xcb; do
        figures=$(QT_QPA_PLATFORM=$platform "$probe" "$settle" "$seconds" "$kills" ticks.txt 2>probe.err) || {
            echo "measure_wayland: the tick probe failed on $platform:" >&2
            cat probe.err >&2
            exit 1
        }
        grep '^deskhunt:' probe.err >>game.err || true
        echo "ticks $platform $figures"
    done
fi
if grep -q '^deskhunt:' game.err; then
    echo "measure_wayland: $(grep '^deskhunt:' game.err | head -1)" >&2
    exit 1
fi
