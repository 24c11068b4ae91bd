#!/bin/bash
# Runs a command in a headless Wayland session of its own: sway on a
# virtual output showing a known background, XWayland, pipewire and the
# desktop portal (wlr and gtk backends, started by D-Bus when first asked),
# a virtual pointer, and a session bus. Tears it all down afterwards.
#
#   tests/support/wayland_session.sh --pointer-tool PATH [--size WxH]
#       [--background FILE.png] [--hide-cursor MS] [--scale S] -- CMD ...
#
# WxH is the output's size in device pixels; at --scale S (1) the desktop
# is WxH / S logical pixels large.
#
# The compositor draws the pointer into its screenshots; it hides it MS
# (1000) after it last moved. (Changing that while sway runs takes the
# virtual pointer off the seat.)
#
# sway runs headless only as a user other than root: run as root, the script
# creates the user deskhunt-wl (once) and runs sway and CMD as that user, in
# a mount namespace with a /tmp of its own (the portal's wlr backend always
# writes /tmp/out.png, which must be that user's). CMD and its files must
# therefore be readable by others.
#
# Inside CMD: WAYLAND_DISPLAY, DISPLAY (XWayland), SWAYSOCK and the session
# bus are set, WAYLAND_OUTPUT_SIZE is WxH, WAYLAND_OUTPUT_SCALE is S and
# SWAY_PID is sway's;
# DESKHUNT_TEST_DIR is a scratch directory removed afterwards;
# WAYLAND_POINTER is the FIFO the virtual pointer reads its commands from
# and WAYLAND_POINTER_ACKS the file it acknowledges "sync" in (see
# tests/support/virtual_pointer.c; tests/wayland/lib.sh has helpers).
set -u
. "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
size=1280x720
background=
pointer_tool=
hide_cursor=1000
scale=1
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size=$2; shift 2 ;;
        --background) background=$2; shift 2 ;;
        --pointer-tool) pointer_tool=$2; shift 2 ;;
        --hide-cursor) hide_cursor=$2; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if [ ! -x "$pointer_tool" ]; then
    echo "wayland_session: --pointer-tool PATH is needed" >&2
    exit 2
fi
for tool in sway swaymsg swaybg pipewire dbus-run-session dbus-update-activation-environment Xwayland; do
    command -v "$tool" >/dev/null || { echo "wayland_session: $tool is not installed" >&2; exit 1; }
done

# The outer part, as root: the user, then this script again as that user.
if [ "$(id -u)" = 0 ] && [ -z "${WAYLAND_SESSION_INNER:-}" ]; then
    session_as_user deskhunt-wl WAYLAND_SESSION_INNER shared "$0" --size "$size" \
        ${background:+--background "$background"} --pointer-tool "$pointer_tool" \
        --hide-cursor "$hide_cursor" --scale "$scale" -- "$@"
fi

# The session, as an ordinary user.
base=${WAYLAND_SESSION_INNER:-$(mktemp -d /tmp/deskhunt-wl.XXXXXX)}
own_base=$([ -z "${WAYLAND_SESSION_INNER:-}" ] && echo yes)
export HOME=$base/home XDG_RUNTIME_DIR=$base/run
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$base/work"
chmod 700 "$XDG_RUNTIME_DIR"
width=${size%x*} height=${size#*x}

config=$base/sway.conf
{
    echo "output HEADLESS-1 mode ${size} scale ${scale} position 0 0${background:+ bg $background stretch}"
    echo "default_border none"
    echo "focus_follows_mouse no"
    echo "seat seat0 hide_cursor $hide_cursor"
    echo "xwayland enable"
    echo "exec echo \$DISPLAY > $base/display"
} >"$config"

# What runs on the session bus: the compositor and its helpers, then CMD.
inner() {
    set -u
    pids=()
    # Also when the session is stopped from outside.
    trap stop_pids EXIT
    trap 'exit 143' TERM INT HUP
    local fail=
    sway -c "$config" >"$base/sway.log" 2>&1 &
    pids+=($!)
    sway_pid=$!
    local socket=
    sway_up() {
        socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-? 2>/dev/null | head -1)
        [ -n "$socket" ] && [ -s "$base/display" ]
    }
    if ! wait_until --while "$sway_pid" "$precondition_wait" sway_up; then
        echo "wayland_session: sway did not start" >&4
        cat "$base/sway.log" >&4
        fail=yes
    fi
    if [ -z "$fail" ]; then
        export WAYLAND_DISPLAY=$socket XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
        export DISPLAY=$(cat "$base/display")
        export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
        export SWAY_PID=$sway_pid WAYLAND_OUTPUT_SIZE=$size WAYLAND_OUTPUT_SCALE=$scale
        pipewire >"$base/pipewire.log" 2>&1 &
        pids+=($!)
        dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
            DISPLAY XDG_RUNTIME_DIR HOME
        export WAYLAND_POINTER=$base/pointer WAYLAND_POINTER_ACKS=$base/pointer.acks
        mkfifo "$WAYLAND_POINTER"
        : >"$WAYLAND_POINTER_ACKS"
        "$pointer_tool" "$width" "$height" "$WAYLAND_POINTER" "$WAYLAND_POINTER_ACKS" \
            >"$base/pointer.out" 2>&1 &
        pids+=($!)
        if ! wait_for_ready "$base/pointer.out"; then
            echo "wayland_session: the virtual pointer did not start" >&4
            cat "$base/pointer.out" >&4
            fail=yes
        fi
        # The portal's services start through the bus at the first call; on a
        # loaded machine that took over 10 s. Starting them is the session's
        # work, not the game's: the test's first start finds them up.
        portal_offers_screenshot() {
            timeout 5 gdbus introspect --session --dest org.freedesktop.portal.Desktop \
                --object-path /org/freedesktop/portal/desktop 2>/dev/null | grep -q org.freedesktop.portal.Screenshot
        }
        wait_until "$precondition_wait" portal_offers_screenshot ||
            echo "wayland_session: the screenshot portal did not come up" >&4
    fi
    local status=1
    if [ -z "$fail" ]; then
        export DESKHUNT_TEST_DIR=$base/work
        export -fn inner wait_for_ready wait_until now_ms
        "$@" >&3 2>&4
        status=$?
    fi
    return $status
}
export -f inner wait_for_ready wait_until now_ms stop_pids
export config base size scale width height pointer_tool precondition_wait
# The bus and the services it starts talk a lot: into a log, not into the
# output of CMD, which keeps the caller's.
exec 3>&1 4>&2
dbus-run-session -- bash -c 'inner "$@"' inner "$@" >"$base/bus.log" 2>&1
status=$?
[ -n "$own_base" ] && rm -rf "$base"
exit $status
