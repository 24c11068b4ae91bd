#!/bin/bash
# Runs a command in a headless GNOME Shell session of its own (GNOME 43 on
# Wayland): one virtual monitor showing a known wallpaper, Xwayland,
# pipewire, the screenshot portal (xdg-desktop-portal with GNOME's backend
# and the shell's permission dialog), a helper for pointer, keys and
# screenshots, and a session bus. Tears it all down afterwards.
#
#   tests/support/gnome_session.sh [--size WxH] [--background FILE.png] [--scale N] -- CMD ...
#
# WxH is the virtual monitor's size in device pixels; --scale N scales it
# by N: a whole number through GNOME's scaling-factor (mutter's physical
# layout, X clients at the output's own pixels), any other (1.5) as GNOME's
# display settings set a fractional scale: mutter's experimental feature
# scale-monitor-framebuffer (its logical layout), then the monitor at that
# scale through org.gnome.Mutter.DisplayConfig once the shell is up.
#
# The shell runs as a user other than root: run as root, the script creates
# the user deskhunt-gnome (once) and runs the session and CMD as that user,
# in namespaces of their own: a /tmp of its own (Xwayland's lock files and
# sockets go there), no network beside it (so its X display numbers clash
# with no other X server here) and its own processes, which the kernel ends
# when this script ends. CMD and its files must be readable by others.
#
# Inside CMD: WAYLAND_DISPLAY, DISPLAY and XAUTHORITY (Xwayland) and the
# session bus are set, WAYLAND_OUTPUT_SIZE is WxH, GNOME_SHELL_PID is the
# shell's, HOME is the session's
# home (a fresh one) and DESKHUNT_TEST_DIR a scratch directory beside it;
# WAYLAND_POINTER is the FIFO the helper reads its commands from and
# WAYLAND_POINTER_ACKS the file it acknowledges "sync" in (see
# tests/support/gnome_ctl.py; tests/wayland/lib.sh has helpers).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
size=1280x720
background=
scale=
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size=$2; shift 2 ;;
        --background) background=$2; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
for tool in gnome-shell pipewire dbus-run-session dbus-daemon dbus-update-activation-environment gdbus \
    gsettings Xwayland /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gnome; do
    command -v "$tool" >/dev/null || { echo "gnome_session: $tool is not installed" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")" && pwd)

# The outer part, as root: the user, then this script again as that user.
if [ "$(id -u)" = 0 ] && [ -z "${GNOME_SESSION_INNER:-}" ]; then
    session_as_user deskhunt-gnome GNOME_SESSION_INNER own "$0" --size "$size" \
        ${background:+--background "$background"} ${scale:+--scale "$scale"} -- "$@"
fi

# The session, as an ordinary user.
base=${GNOME_SESSION_INNER:-$(mktemp -d /tmp/deskhunt-gnome.XXXXXX)}
own_base=$([ -z "${GNOME_SESSION_INNER:-}" ] && echo yes)
export HOME=$base/home XDG_RUNTIME_DIR=$base/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$base/work"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome XDG_SESSION_TYPE=wayland LIBGL_ALWAYS_SOFTWARE=1
# The shell asks logind over the system bus whenever /run/systemd/seats
# exists, and dies without one; these machines have none: an empty bus of
# the session's own stands in.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/system_bus

# Up to SECONDS for the shell to own NAME; fails at once when it has gone.
wait_for_shell() {
    local n=$(($1 * 10))
    until has_owner "$2"; do
        n=$((n - 1))
        [ "$n" -gt 0 ] && kill -0 "$shell" 2>/dev/null || return 1
        sleep 0.1
    done
}
has_owner() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}

# What runs on the session bus: the shell and its helpers, then CMD.
inner() {
    set -u
    pids=()
    shell=
    # The shell first, alone, as it takes its Xwayland along; then the rest,
    # newest first; also when the session is stopped from outside.
    stop_all() {
        if [ -n "$shell" ] && kill "$shell" 2>/dev/null; then
            for _ in $(seq 100); do kill -0 "$shell" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$shell" 2>/dev/null
        fi
        stop_pids
        # What the bus started (the permission store, dconf, the document
        # portal with its FUSE mount) ends with the session's namespaces.
        fusermount3 -u -z "$XDG_RUNTIME_DIR/doc" 2>/dev/null || fusermount -u -z "$XDG_RUNTIME_DIR/doc" 2>/dev/null
    }
    trap stop_all EXIT
    trap 'exit 143' TERM INT HUP
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SYSTEM_BUS_ADDRESS" >"$base/system_bus.log" 2>&1 &
    pids+=($!)
    wait_until "$precondition_wait" test -S "$XDG_RUNTIME_DIR/system_bus" || { echo "gnome_session: no stand-in system bus" >&4; return 1; }
    # Settings before the shell reads them: the wallpaper, no blanking, no lock.
    if [ -n "$background" ]; then
        gsettings set org.gnome.desktop.background picture-uri "file://$background"
        gsettings set org.gnome.desktop.background picture-uri-dark "file://$background"
        gsettings set org.gnome.desktop.background picture-options stretched
    fi
    fractional=
    case "$scale" in
        '') ;;
        *[!0-9]*)
            fractional=yes
            gsettings set org.gnome.mutter experimental-features "['scale-monitor-framebuffer']" ;;
        *) gsettings set org.gnome.desktop.interface scaling-factor "$scale" ;;
    esac
    gsettings set org.gnome.desktop.session idle-delay 0
    gsettings set org.gnome.desktop.screensaver lock-enabled false
    gsettings set org.gnome.desktop.notifications show-banners false
    # Mutter's screen-cast streams, which the helper's pointer needs.
    pipewire >"$base/pipewire.log" 2>&1 &
    pids+=($!)
    gnome-shell --headless --wayland --virtual-monitor "$size" >"$base/shell.log" 2>&1 &
    shell=$!
    if ! wait_for_shell 90 org.gnome.Shell.Screenshot || ! wait_until "$precondition_wait" test -S "$XDG_RUNTIME_DIR/wayland-0"; then
        echo "gnome_session: the shell did not come up" >&4
        tail -30 "$base/shell.log" >&4
        return 1
    fi
    if [ -n "$fractional" ] && ! /usr/bin/python3 "$here/gnome_scale.py" "$scale" >"$base/scale.log" 2>&1; then
        echo "gnome_session: mutter did not take the scale $scale:" >&4
        cat "$base/scale.log" >&4
        return 1
    fi
    # Without systemd mutter starts Xwayland at once, on the first free display.
    local display=
    wait_until "$precondition_wait" grep -q 'Using public X11 display' "$base/shell.log"
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$base/shell.log" | tail -1)
    wait_until "$precondition_wait" test -S "/tmp/.X11-unix/X${display#:}" || echo "gnome_session: no Xwayland socket for '$display'" >&4
    # X clients need the cookie mutter gave Xwayland.
    export WAYLAND_DISPLAY=wayland-0 DISPLAY=$display
    export XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
    export WAYLAND_OUTPUT_SIZE=$size WAYLAND_OUTPUT_SCALE=${scale:-1}
    # Other sessions' shells may run beside this one: this is ours.
    export GNOME_SHELL_PID=$shell
    dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_CURRENT_DESKTOP \
        XDG_SESSION_TYPE XDG_RUNTIME_DIR HOME
    # The portal picks its backends by XDG_CURRENT_DESKTOP when it starts.
    /usr/libexec/xdg-desktop-portal-gnome >"$base/portal-gnome.log" 2>&1 &
    pids+=($!)
    wait_until "$precondition_wait" has_owner org.freedesktop.impl.portal.desktop.gnome ||
        { echo "gnome_session: no portal backend" >&4; cat "$base/portal-gnome.log" >&4; return 1; }
    /usr/libexec/xdg-desktop-portal >"$base/portal.log" 2>&1 &
    pids+=($!)
    wait_until "$precondition_wait" has_owner org.freedesktop.portal.Desktop ||
        { echo "gnome_session: no portal" >&4; cat "$base/portal.log" >&4; return 1; }
    export WAYLAND_POINTER=$base/pointer WAYLAND_POINTER_ACKS=$base/pointer.acks
    mkfifo "$WAYLAND_POINTER"
    : >"$WAYLAND_POINTER_ACKS"
    /usr/bin/python3 "$here/gnome_ctl.py" "$WAYLAND_POINTER" "$WAYLAND_POINTER_ACKS" >"$base/ctl.out" 2>&1 &
    pids+=($!)
    if ! wait_until "$precondition_wait" grep -q ready "$base/ctl.out"; then
        echo "gnome_session: the helper did not start" >&4
        cat "$base/ctl.out" >&4
        return 1
    fi
    # The shell opens on the overview: Escape leaves it for the desktop.
    local token="t$RANDOM"
    printf '%s\n' "sleep 500" "key Escape" "sleep 1000" "sync $token" >"$WAYLAND_POINTER"
    wait_until "$precondition_wait" grep -qx "$token" "$WAYLAND_POINTER_ACKS"
    export DESKHUNT_TEST_DIR=$base/work
    export -fn inner wait_for_ready
    "$@" >&3 2>&4
}
export -f inner wait_for_ready stop_pids wait_until now_ms has_owner wait_for_shell
export base size scale background here precondition_wait
exec 3>&1 4>&2
dbus-run-session -- bash -c 'inner "$@"' inner "$@" >"$base/bus.log" 2>&1
status=$?
[ -n "$own_base" ] && rm -rf "$base"
exit $status
