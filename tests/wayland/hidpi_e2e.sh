#!/bin/bash
# The real deskhunt binary in a headless Wayland session at an output scale
# (run it under tests/support/wayland_session.sh --scale S, sway, or
# kde_session.sh --scale S, KWin, or gnome_session.sh --scale S, GNOME
# Shell) with QT_QPA_PLATFORM=PLATFORM, as a laptop user runs it:
#   the playfield covers the output (sway says where it is; under KWin and
#   GNOME its labels show); its desktop copy is the compositor's own
#   screenshot (device pixels; KWin's through its portal, GNOME Shell's
#   through its own interface): pixel for pixel on Qt's Wayland platform,
#   and on xcb, where XWayland has fewer pixels than the output and the
#   compositor scales them up, as near as the scale there and back allows;
#   the labels are 25 logical pixels high at the scale (in device pixels);
#   the Wayland layer draws (nothing said on stderr); a sweep of the pointer
#   kills (the score changes); Escape ends the program with code 0; no
#   screenshot file is left (in the home, or sway's portal's /tmp/out.png).
# GNOME at a whole scale gives X clients the output's own pixels and tells
# them the scale through Xft.dpi alone, which GNOME's settings daemon sets
# in a desktop session and this session has none of: on xcb there the test
# sets Xft.dpi as that daemon would (96 times the scale).
#
#   hidpi_e2e.sh DESKHUNT SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
s=${WAYLAND_OUTPUT_SCALE:-1}
what="$platform, scale $s"
# Where the pointer moves: sway's virtual pointer in device pixels, KWin's
# fake input in logical ones.
pointer_size=${WAYLAND_POINTER_SIZE:-$WAYLAND_OUTPUT_SIZE}
pw=${pointer_size%x*} ph=${pointer_size#*x}
kde= gnome=
if [ "${XDG_CURRENT_DESKTOP:-}" = KDE ]; then
    kde=yes
    what="KWin, $what"
    # KWin lets only the portal take screenshots; keys by evdev code.
    shot() { "$source_dir/tests/support/portal_shot.py" "$1"; }
    key() {
        case $1 in
            Escape) pointer "key 1" ;;
            *) echo "hidpi_e2e: no code for the key $1" >&2; return 1 ;;
        esac
    }
elif [ "${XDG_CURRENT_DESKTOP:-}" = GNOME ]; then
    gnome=yes
    what="GNOME, $what"
    # The shell's own screenshots and keys, through the session's helper;
    # screenshots during the sweep in its stream of commands.
    shot() {
        local file=$1
        [[ $file == /* ]] || file=$PWD/$file
        pointer "shot $file"
    }
    key() { pointer "key $1"; }
    sweep_watched() { sweep_with_shots "$@"; }
    # Screenshots allowed beforehand, as a player allows them at the first
    # start (tools/test_gnome.sh checks GNOME's dialog).
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
        screenshot true screenshot '' "['yes']" >/dev/null || fail "$what: the screenshot permission was not stored"
    if [ "$platform" = xcb ] && [ "$s" = "${s%.*}" ] && [ "$s" -gt 1 ]; then
        echo "Xft.dpi: $((96 * s))" | xrdb -merge && echo "--- $what: Xft.dpi $((96 * s)), as GNOME's settings daemon sets it"
    fi
fi
# The desktop in logical pixels, as the compositor places windows.
lw=$(awk -v v="$w" -v s="$s" 'BEGIN { printf "%d", v / s }')
lh=$(awk -v v="$h" -v s="$s" 'BEGIN { printf "%d", v / s }')
# device X of a logical one
dev() { awk -v v="$1" -v s="$s" 'BEGIN { printf "%d", v * s }'; }

touch marker
pointer "move $((pw - 1)) $((ph - 1))"
sleep 1.3
shot before.png
QT_QPA_PLATFORM=$platform "$deskhunt" >deskhunt.out 2>deskhunt.err &
game=$!
if [ -n "$kde$gnome" ]; then
    wait_for_change 30 "$(dev 225) $(dev 10) $(dev 300) $(dev 21)" shown.png &&
        pass "$what: the playfield shows its labels" || fail "$what: no playfield within 30 s"
elif wait_for_playfield "$game" "0 0 $lw $lh" 30; then
    pass "$what: the playfield covers the output ($lw x $lh logical, $w x $h device pixels)"
else
    fail "$what: the playfield does not cover the output: $(playfield_window)"
fi
sleep 0.5
shot start.png
if [ "$platform" = wayland ]; then
    "$source_dir/tests/robustness/check.py" copy before.png start.png "$s" &&
        pass "$what: the desktop copy is the compositor's screenshot, pixel for pixel" ||
        fail "$what: the desktop copy differs from the compositor's screenshot"
else
    # Through X's pixels and back: the blocks' colours as the desktop's,
    # where a grey playfield is 60 and more away.
    far=$("$check" near before.png start.png "$s")
    [ -n "$far" ] && awk -v f="$far" 'BEGIN { exit !(f <= 12) }' &&
        pass "$what: the desktop copy is the compositor's screenshot through X's pixels ($far away)" ||
        fail "$what: the desktop copy is not the compositor's screenshot ($far away)"
fi
# Label2's black inside its border, across its text: 23 logical pixels
# high at the scale, a pixel or two of rounding either way.
label=$("$check" label_height start.png "$(dev 230)" "$(dev 580)" "$s")
want=$(dev 23)
[ "$label" -ge $((want - 2)) ] && [ "$label" -le $((want + 2)) ] &&
    pass "$what: the labels are at the scale: $label device pixels inside the border (23 x $s)" ||
    fail "$what: the labels are not at the scale: $label device pixels inside the border, not $want"
said=$(grep '^deskhunt:' deskhunt.err)
[ -z "$said" ] && pass "$what: nothing said" || fail "$what: deskhunt said: $said"

# Up to three sweeps: on a loaded machine a compositor that renders in
# software (GNOME Shell with an X window on llvmpipe) may merge the moves
# of one sweep so that it passes by every icon.
score_changed= sweeps=0
while [ -z "$score_changed" ] && [ $sweeps -lt 3 ]; do
    sweeps=$((sweeps + 1))
    sweep_watched "$pw" "$ph" 2
    for shot in shots/*.png; do
        "$check" differs start.png "$shot" "$(dev 122)" "$(dev 10)" "$(dev 77)" "$(dev 21)" && {
            score_changed=$shot
            break
        }
    done
done
[ -n "$score_changed" ] && pass "$what: the sweep kills: the score changes ($score_changed, sweep $sweeps)" ||
    fail "$what: the score label never changed during $sweeps sweeps ($(shots_taken) shots in the last)"
key_ends "$game" Escape "$what"
left=$(files_left; [ -z "$kde$gnome" ] && ls /tmp/out.png 2>/dev/null)
[ -z "$left" ] && pass "$what: no screenshot file left" || fail "$what: screenshot files left behind: $left"
[ -n "$keep" ] && cp start.png "$keep/${kde:+kwin-}${gnome:+gnome-}$platform-scale$s-start.png"
[ -s deskhunt.err ] && { echo "--- deskhunt's stderr:"; cat deskhunt.err; }
exit $((failures > 0))
