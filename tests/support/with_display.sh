#!/bin/bash
# Runs a command under its own X server (Xvfb) and its own PulseAudio null
# sink, then tears both down.
#
#   tests/support/with_display.sh [--screen WxHxD] [--wm openbox] [--dpi N]
#       [--without-shm] [--desktop-tool PATH --desktop FILE.ppm|--pattern] -- CMD ...
#
# --without-shm starts the server without MIT-SHM, as a remote one would be.
# --desktop shows the picture (or the busy pattern) with the desktop_window
# tool before CMD starts, so screen grabs see a known desktop.
# Inside CMD: DISPLAY is the new server, PULSE_SERVER its sound server with
# one sink "t" (record it with: parec -d t.monitor --file-format=wav out.wav),
# and DESKHUNT_TEST_DIR a scratch directory that is removed afterwards.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
screen=1280x720x24
wm=
dpi=96
desktop=
desktop_tool=
shm=+extension
while [ $# -gt 0 ]; do
    case "$1" in
        --screen) screen=$2; shift 2 ;;
        --wm) wm=$2; shift 2 ;;
        --dpi) dpi=$2; shift 2 ;;
        --without-shm) shm=-extension; shift ;;
        --desktop) desktop=$2; shift 2 ;;
        --desktop-tool) desktop_tool=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done

scratch=$(mktemp -d /tmp/deskhunt-test.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Whether the server PID listens on display NUMBER's abstract socket, the
# one clients try first.
listens_on() {
    local pid=$1 number=$2 inode
    for inode in $(awk -v name="@/tmp/.X11-unix/X$number" '$8 == name {print $7}' /proc/net/unix); do
        find "/proc/$pid/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
    done
    return 1
}

# Xvfb picks a free display itself and writes its number to the pipe. Many
# servers starting at once (the test stages run side by side) may race for
# one display number: the loser may give up, or even name a display that
# another server answers, which would put two tests on one screen. Either
# way it is started again.
display=
for attempt in 1 2 3 4 5; do
    exec 3<> <(:)
    Xvfb -displayfd 3 -screen 0 "$screen" -dpi "$dpi" -nolisten tcp -noreset \
        +extension XFIXES $shm MIT-SHM >"$scratch/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 300); do
        if read -r -t 0.1 display <&3; then break; fi
        kill -0 "$xvfb" 2>/dev/null || break
    done
    exec 3<&-
    if [ -n "$display" ] && listens_on "$xvfb" "$display"; then break; fi
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    if [ -n "$display" ]; then
        echo "with_display: Xvfb named display :$display but does not listen there (attempt $attempt)" >&2
        display=
    else
        echo "with_display: Xvfb did not start (attempt $attempt):" >&2
        cat "$scratch/xvfb.log" >&2
    fi
    sleep "0.$((RANDOM % 9 + 1))"
done
if [ -z "$display" ]; then
    echo "with_display: Xvfb did not start" >&2
    exit 1
fi
pids+=("$xvfb")
export DISPLAY=":$display"
export XVFB_PID=$xvfb

mkdir -p "$scratch/pulse"
chmod 700 "$scratch/pulse"
XDG_RUNTIME_DIR="$scratch/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no --system=false \
    --load="module-null-sink sink_name=t" \
    --load="module-native-protocol-unix socket=$scratch/pulse/sock auth-anonymous=1" \
    >"$scratch/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$scratch/pulse/sock"
if ! wait_until "$precondition_wait" eval 'pactl info >/dev/null 2>&1'; then
    echo "with_display: the sound server did not start" >&2
    cat "$scratch/pulse.log" >&2
    exit 1
fi

if [ -n "$wm" ]; then
    "$wm" >"$scratch/wm.log" 2>&1 &
    pids+=($!)
    if ! wait_for_wm; then
        echo "with_display: $wm did not start" >&2
        cat "$scratch/wm.log" >&2
        exit 1
    fi
fi

if [ -n "$desktop" ]; then
    if [ ! -x "$desktop_tool" ]; then
        echo "with_display: --desktop needs --desktop-tool PATH" >&2
        exit 1
    fi
    "$desktop_tool" "$desktop" >"$scratch/desktop.out" 2>&1 &
    pids+=($!)
    if ! wait_for_ready "$scratch/desktop.out"; then
        echo "with_display: the desktop picture did not show" >&2
        cat "$scratch/desktop.out" >&2
        exit 1
    fi
fi

export DESKHUNT_TEST_DIR="$scratch/work"
mkdir -p "$DESKHUNT_TEST_DIR"
"$@"
