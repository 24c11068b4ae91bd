#!/bin/bash
# Runs a command in a headless KDE Plasma session of its own (KWin on
# Wayland): one virtual output, Xwayland, KDE's screenshot portal
# (xdg-desktop-portal with its KDE backend), a known picture as the desktop,
# a pointer and keys through KWin's fake input, and a session bus. Tears it
# all down afterwards. KWin 6 takes screenshots only where there is a DRM
# render node: without one this says why in one line and exits 1.
#
#   tests/support/kde_session.sh --pointer-tool PATH --desktop-tool PATH
#       --background FILE.ppm [--size WxH] [--scale S] -- CMD ...
#
# WxH is the output's size in logical pixels (KWin's --width and --height);
# at --scale S (1) it has WxH times S device pixels.
#
# KWin alone shows black: the desktop is FILE.ppm in an X window of type
# _NET_WM_WINDOW_TYPE_DESKTOP (the desktop tool, tests/support/desktop_window).
# The pointer tool is tests/support/virtual_pointer.c, built with KWin's
# fake input, which KWin grants through a desktop file in the session's home.
#
# Run as root, the script creates the user deskhunt-kde (once) and runs the
# session and CMD as that user, in namespaces of their own: a /tmp of its
# own (Xwayland's lock files and sockets), no network beside it (its X
# display numbers clash with no other X server here) and its own processes,
# which the kernel ends when this script ends. CMD, the tools and their
# files must be readable by others.
#
# Inside CMD: WAYLAND_DISPLAY, DISPLAY (Xwayland) and the session bus are
# set, WAYLAND_OUTPUT_SIZE is the output's device size, WAYLAND_OUTPUT_SCALE
# is S, KWIN_PID is KWin's and WAYLAND_POINTER_SIZE is WxH (the pointer moves in logical
# pixels), HOME is the session's home (a fresh one,
# with a Pictures folder) and DESKHUNT_TEST_DIR a scratch directory beside
# it; WAYLAND_POINTER and WAYLAND_POINTER_ACKS as in wayland_session.sh.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/session_common.sh"
size=1280x720
background=
pointer_tool=
desktop_tool=
scale=1
while [ $# -gt 0 ]; do
    case "$1" in
        --size) size=$2; shift 2 ;;
        --background) background=$2; shift 2 ;;
        --pointer-tool) pointer_tool=$2; shift 2 ;;
        --desktop-tool) desktop_tool=$2; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if [ ! -x "$pointer_tool" ] || [ ! -x "$desktop_tool" ] || [ ! -r "$background" ]; then
    echo "kde_session: --pointer-tool, --desktop-tool and --background are needed" >&2
    exit 2
fi
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
for tool in kwin_wayland Xwayland dbus-run-session dbus-update-activation-environment gdbus \
    /usr/libexec/xdg-desktop-portal "$portal_kde"; do
    command -v "$tool" >/dev/null || { echo "kde_session: $tool is not installed" >&2; exit 1; }
done
if why=$(kde_no_screenshots); then
    echo "kde_session: $why" >&2
    exit 1
fi

# The outer part, as root: the user, then this script again as that user.
if [ "$(id -u)" = 0 ] && [ -z "${KDE_SESSION_INNER:-}" ]; then
    session_as_user deskhunt-kde KDE_SESSION_INNER own "$0" --size "$size" --background "$background" \
        --pointer-tool "$pointer_tool" --desktop-tool "$desktop_tool" --scale "$scale" -- "$@"
fi

# The session, as an ordinary user.
base=${KDE_SESSION_INNER:-$(mktemp -d /tmp/deskhunt-kde.XXXXXX)}
own_base=$([ -z "${KDE_SESSION_INNER:-}" ] && echo yes)
export HOME=$base/home XDG_RUNTIME_DIR=$base/run
# KDE's portal saves each screenshot into the Pictures folder first.
mkdir -p "$HOME/Pictures" "$HOME/.local/share/applications" "$XDG_RUNTIME_DIR" "$base/work" "$base/bin"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE XDG_SESSION_TYPE=wayland
# KWin 6 looks a program's desktop file up in the index of the menu
# ${XDG_MENU_PREFIX}applications.menu; Debian ships only the one with the
# prefix plasma- (Plasma's own start sets it), and without it the index
# holds no program at all: no fake input, no screenshots for the portal.
if [ ! -e /etc/xdg/menus/applications.menu ] && [ -e /etc/xdg/menus/plasma-applications.menu ]; then
    export XDG_MENU_PREFIX=plasma-
fi
width=${size%x*} height=${size#*x}
# KWin offers its fake input only to a program that a desktop file names.
cat >"$HOME/.local/share/applications/deskhunt-test-pointer.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Pointer for the tests
Exec=$pointer_tool
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
EOF
# kwin_wayland carries a file capability, and exec of it fails here
# ("Operation not permitted"): a plain copy (cp drops the capability) runs.
cp "$(command -v kwin_wayland)" "$base/bin/kwin_wayland"

# What runs on the session bus: KWin and its helpers, then CMD.
inner() {
    set -u
    pids=()
    # Also when the session is stopped from outside.
    trap stop_pids EXIT
    trap 'exit 143' TERM INT HUP
    # KWin runs the helper once Wayland and Xwayland are up, with both set.
    printf '#!/bin/sh\necho "$WAYLAND_DISPLAY $DISPLAY" >%s/kwin-up.tmp && mv %s/kwin-up.tmp %s/kwin-up\n' \
        "$base" "$base" "$base" >"$base/kwin-up.sh"
    chmod +x "$base/kwin-up.sh"
    # OpenGL on llvmpipe: with QPainter KWin has no screenshot effect at all
    # (see kde_no_screenshots for KWin 6).
    KWIN_COMPOSE=O2 LIBGL_ALWAYS_SOFTWARE=1 "$base/bin/kwin_wayland" --virtual --width "$width" \
        --height "$height" --scale "$scale" --socket wayland-kde --xwayland --no-lockscreen "$base/kwin-up.sh" \
        >"$base/kwin.log" 2>&1 &
    pids+=($!)
    local kwin=$!
    local n=600
    until [ -s "$base/kwin-up" ]; do
        n=$((n - 1))
        if [ "$n" = 0 ] || ! kill -0 "$kwin" 2>/dev/null; then
            echo "kde_session: KWin did not come up" >&4
            tail -30 "$base/kwin.log" >&4
            return 1
        fi
        sleep 0.1
    done
    read -r WAYLAND_DISPLAY DISPLAY <"$base/kwin-up"
    local device
    device=$(awk -v w="$width" -v h="$height" -v s="$scale" 'BEGIN { printf "%dx%d", w * s + 0.5, h * s + 0.5 }')
    export WAYLAND_DISPLAY DISPLAY WAYLAND_OUTPUT_SIZE=$device WAYLAND_OUTPUT_SCALE=$scale
    # Other sessions' KWins may run beside this one: this is ours.
    export KWIN_PID=$kwin
    export WAYLAND_POINTER_SIZE=$size
    # KWin's screenshot effect, which the portal's screenshots go through,
    # owns this name once it is loaded.
    wait_until "$precondition_wait" has_owner org.kde.KWin.ScreenShot2 ||
        { echo "kde_session: KWin loaded no screenshot effect" >&4; grep -i -e composit -e screenshot "$base/kwin.log" >&4; return 1; }
    dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
        XDG_SESSION_DESKTOP XDG_RUNTIME_DIR HOME
    # From its real path: KWin finds its desktop file (which grants it
    # KWin's screenshots) through /proc/PID/exe. Qt 5, on Wayland.
    QT_QPA_PLATFORM=wayland "$portal_kde" >"$base/portal-kde.log" 2>&1 &
    pids+=($!)
    wait_until "$precondition_wait" has_owner org.freedesktop.impl.portal.desktop.kde ||
        { echo "kde_session: no portal backend" >&4; cat "$base/portal-kde.log" >&4; return 1; }
    /usr/libexec/xdg-desktop-portal >"$base/portal.log" 2>&1 &
    pids+=($!)
    wait_until "$precondition_wait" has_owner org.freedesktop.portal.Desktop ||
        { echo "kde_session: no portal" >&4; cat "$base/portal.log" >&4; return 1; }
    "$desktop_tool" "$background" >"$base/desktop.out" 2>&1 &
    pids+=($!)
    wait_until "$precondition_wait" grep -q ready "$base/desktop.out" ||
        { echo "kde_session: the desktop did not show" >&4; cat "$base/desktop.out" >&4; return 1; }
    export WAYLAND_POINTER=$base/pointer WAYLAND_POINTER_ACKS=$base/pointer.acks
    mkfifo "$WAYLAND_POINTER"
    : >"$WAYLAND_POINTER_ACKS"
    "$pointer_tool" "$width" "$height" "$WAYLAND_POINTER" "$WAYLAND_POINTER_ACKS" >"$base/pointer.out" 2>&1 &
    pids+=($!)
    if ! wait_until "$precondition_wait" grep -q ready "$base/pointer.out"; then
        echo "kde_session: the pointer did not start" >&4
        cat "$base/pointer.out" >&4
        return 1
    fi
    export DESKHUNT_TEST_DIR=$base/work
    export -fn inner wait_for_ready
    "$@" >&3 2>&4
}
export -f inner wait_for_ready stop_pids wait_until now_ms has_owner
export base size scale width height background pointer_tool desktop_tool portal_kde precondition_wait
exec 3>&1 4>&2
dbus-run-session -- bash -c 'inner "$@"' inner "$@" >"$base/bus.log" 2>&1
status=$?
[ -n "$own_base" ] && rm -rf "$base"
exit $status
