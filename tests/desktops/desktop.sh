#!/bin/bash
# One desktop as a user runs it -- window manager, panel, compositor, two
# monitors, or a wallpaper setter -- started on the X server of
# tests/support/with_display.sh, with a known desktop picture (in a desktop
# window, or the root window's background that the setter leaves); then deskhunt is started on it and checked by
# check.py. Run under tests/support/with_display.sh (with --screen 2560x720x24
# for the two-monitor environments).
#
#   desktop.sh ENVIRONMENT DESKHUNT DESKTOP_TOOL SOURCE_DIR OUTDIR
#
# ENVIRONMENT is one of the names in the case below. Screenshots (before.png,
# after.png, worst_frame.png) and the logs are left in OUTDIR.
set -u
environment=$1
deskhunt=$2
desktop_tool=$3
source_dir=$4
out=$5
here=$source_dir/tests/desktops
. "$source_dir/tests/support/lib.sh"
scratch=${DESKHUNT_TEST_DIR:?run under with_display.sh}
mkdir -p "$out"

# A desktop session of its own: home, runtime directory, session bus.
export HOME=$scratch/home
export XDG_RUNTIME_DIR=$scratch/run
export XDG_CONFIG_HOME=$HOME/.config
mkdir -p "$HOME/.config" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT
read -r DBUS_SESSION_BUS_ADDRESS bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
export DBUS_SESSION_BUS_ADDRESS
pids+=("$bus_pid")

start() {  # start LOGNAME CMD...: in the background, logged to OUTDIR
    local log=$1
    shift
    "$@" >"$out/$log.log" 2>&1 &
    pids+=($!)
}

# The one of tests/support/lib.sh, ending the run when no window manager comes.
wait_for_wm() {
    wait_until "$precondition_wait" has_wm ||
        { echo "FAIL: $environment: the window manager never came up"; exit 1; }
}

xfce_panel() {
    local channel=$HOME/.config/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$channel"
    cp /etc/xdg/xfce4/panel/default.xml "$channel/xfce4-panel.xml"
    start panel xfce4-panel
    # Xfce's default layout: the bar at the top and the dock at the bottom.
    panel_class=xfce4-panel:2
}

i3_config() {  # i3_config WITH_BAR
    {
        echo "# i3 config file (v4)"
        echo "font pango:DejaVu Sans 8"
        [ "$1" = yes ] && printf 'bar {\n    position top\n}\n'
    } >"$HOME/i3.config"
}

fluxbox_config() {
    mkdir -p "$HOME/.fluxbox"
    printf 'background: none\n' >"$HOME/.fluxbox/overlay"
    {
        echo "session.screen0.toolbar.visible: true"
        echo "session.styleOverlay: $HOME/.fluxbox/overlay"
    } >"$HOME/.fluxbox/init"
}

two_monitors() {  # the right half of the screen is the primary monitor
    xrandr --setmonitor '*right' 1280/338x720/190+1280+0 screen >/dev/null &&
        xrandr --setmonitor left 1280/338x720/190+0+0 none >/dev/null ||
        { echo "FAIL: $environment: xrandr could not split the screen"; exit 1; }
}

# set_wallpaper SETTER: the desktop picture as a wallpaper setter leaves it,
# a pixmap that is the root window's background (and is published in
# _XROOTPMAP_ID), instead of a desktop window.
set_wallpaper() {
    local picture=$scratch/wallpaper.png size
    size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
    "$source_dir/tools/wallpaper.py" "${size%x*}" "${size#*x}" "$picture" ||
        { echo "FAIL: $environment: no wallpaper picture"; exit 1; }
    # ImageMagick's display sets the root's background but publishes no
    # pixmap, and exits with 1 all the same: what counts is the screen.
    case "$1" in
        hsetroot) hsetroot -fill "$picture" ;;
        xwallpaper) xwallpaper --stretch "$picture" ;;
        display) display -window root "$picture" || true ;;
        feh) feh --no-fehbg --bg-fill "$picture" ;;
    esac >"$out/wallpaper.log" 2>&1 || { echo "FAIL: $environment: $1 could not set the wallpaper"; exit 1; }
    [ "$1" = display ] || xprop -root _XROOTPMAP_ID | grep -q 'pixmap id' ||
        { echo "FAIL: $environment: $1 published no root pixmap"; exit 1; }
    # The picture's many colours on the screen, not the black of a root
    # without a background.
    import -window root "$scratch/wallpaper-shown.png"
    local colours
    colours=$(convert "$scratch/wallpaper-shown.png" -format '%k' info:)
    [ "$colours" -gt 1000 ] ||
        { echo "FAIL: $environment: the screen shows $colours colours, not the wallpaper"; exit 1; }
}

panel_class=
desktop_flags=()
wallpaper=
case "$environment" in
    none) ;;
    openbox) start wm openbox; wait_for_wm ;;
    openbox-tint2-picom)
        start wm openbox; wait_for_wm
        start panel tint2; panel_class=tint2
        start compositor picom --config /dev/null --backend xrender ;;
    openbox-two-monitors)
        two_monitors
        start wm openbox; wait_for_wm
        start panel tint2; panel_class=tint2 ;;
    xfce)
        start wm xfwm4 --compositor=off; wait_for_wm; xfce_panel ;;
    xfce-compositor)
        start wm xfwm4 --compositor=on; wait_for_wm; xfce_panel ;;
    xfce-two-monitors)
        two_monitors
        start wm xfwm4 --compositor=off; wait_for_wm; xfce_panel ;;
    kwin-lxqt-panel)
        start wm kwin_x11 --replace; wait_for_wm
        XDG_CONFIG_DIRS=/etc/xdg:/usr/share start panel lxqt-panel; panel_class=lxqt-panel ;;
    kwin-nocompose-tint2)
        KWIN_COMPOSE=N start wm kwin_x11 --replace; wait_for_wm
        start panel tint2; panel_class=tint2 ;;
    mutter-tint2)
        start wm mutter --x11 --replace; wait_for_wm
        start panel tint2; panel_class=tint2 ;;
    icewm-taskbar)
        mkdir -p "$HOME/icewm"
        printf "ShowTaskBar=1\nTaskBarShowCPUStatus=0\nTaskBarShowNetStatus=0\nTaskBarShowMEMStatus=0\n" >"$HOME/icewm/preferences"
        ICEWM_PRIVCFG=$HOME/icewm start wm icewm; wait_for_wm ;;
    fluxbox-toolbar)
        fluxbox_config
        start wm fluxbox; wait_for_wm ;;
    i3)
        i3_config no
        start wm i3 -c "$HOME/i3.config"; wait_for_wm
        desktop_flags=(--override-redirect) ;;
    i3bar)
        i3_config yes
        start wm i3 -c "$HOME/i3.config"; wait_for_wm
        panel_class=i3bar
        desktop_flags=(--override-redirect) ;;
    hsetroot) wallpaper=hsetroot ;;
    openbox-hsetroot|openbox-xwallpaper|openbox-display|openbox-feh)
        start wm openbox; wait_for_wm
        start panel tint2; panel_class=tint2
        wallpaper=${environment#openbox-} ;;
    *) echo "desktop.sh: unknown environment $environment" >&2; exit 2 ;;
esac

if [ -n "$wallpaper" ]; then
    set_wallpaper "$wallpaper"
else
    start desktop "$desktop_tool" "${desktop_flags[@]}" --pattern
    wait_for_ready "$out/desktop.log" || { echo "FAIL: $environment: the desktop picture did not show"; exit 1; }
fi

settle=()
[ -n "$panel_class" ] && settle=(--class "$panel_class")
"$here/check.py" settle "${settle[@]}" || { echo "FAIL: $environment: the desktop never settled"; exit 1; }

mkdir -p "$scratch/game"
cp "$source_dir/Glass3.wav" "$scratch/game/"
"$here/check.py" run "$deskhunt" "$scratch/game" "$out"
