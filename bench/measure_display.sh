#!/bin/bash
# Runs inside a test display (tests/support/with_display.sh): measures one
# program's CPU share and the X server's while it plays, its peak resident
# memory, and (for deskhunt) its start-up time.
#
#   measure_display.sh NAME SETTLE SECONDS STARTS MAP_TIME -- PROGRAM ARGS...
#
# Prints one line: NAME cpu_program% cpu_xserver% peak_rss_MB startup_ms
# With XWAYLAND_PID set (a Wayland session, XVFB_PID its compositor), a
# sixth field: XWayland's share, 0 where it is not running.
set -euo pipefail
name=$1 settle=$2 seconds=$3 starts=$4 map_time=$5
shift 5
[ "$1" = "--" ] && shift

# CPU time in nanoseconds, summed over the process's threads: the scheduler's
# own account (/proc/PID/task/*/schedstat), far finer than the 10 ms ticks of
# /proc/PID/stat, which a program waking briefly 64 times a second needs.
# Printed with %.0f: mawk's %d stops at 2^31 ns, some 2 s of CPU, which the
# X server passes early in a long run.
cpu_ns() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{s += $1} END {printf "%.0f", s}'; }

startup=-
if [ "$starts" -gt 0 ]; then
    times=()
    for _ in $(seq "$starts"); do
        times+=("$("$map_time" --timeout 10 -- "$@")")
        sleep 0.3
    done
    startup=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
fi

"$@" >/dev/null 2>&1 &
pid=$!
sleep "$settle"
if ! kill -0 "$pid" 2>/dev/null; then
    echo "measure_display: $name ended early" >&2
    exit 1
fi
p0=$(cpu_ns "$pid")
x0=$(cpu_ns "$XVFB_PID")
w0=$(cpu_ns "${XWAYLAND_PID:-none}")
t0=$(date +%s.%N)
sleep "$seconds"
p1=$(cpu_ns "$pid")
x1=$(cpu_ns "$XVFB_PID")
w1=$(cpu_ns "${XWAYLAND_PID:-none}")
t1=$(date +%s.%N)
rss=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
# A server that went meanwhile would count as 0 at the end: a wrong share.
for server in "$XVFB_PID" "${XWAYLAND_PID:-}"; do
    if [ -n "$server" ] && [ "$server" != none ] && ! kill -0 "$server" 2>/dev/null; then
        echo "measure_display: the server $server ended during the measurement of $name" >&2
        exit 1
    fi
done
kill "$pid"
wait "$pid" 2>/dev/null || true

awk -v n="$name" -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v w="$((w1 - w0))" -v t0="$t0" -v t1="$t1" \
    -v rss="$rss" -v s="$startup" -v xwayland="${XWAYLAND_PID:+yes}" \
    'BEGIN {d = (t1 - t0) * 1e9; printf "%s %.3f %.3f %s %s", n, 100 * p / d, 100 * x / d, rss, s
            if (xwayland) printf " %.3f", 100 * w / d
            printf "\n"}'
