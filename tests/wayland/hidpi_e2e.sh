#!/bin/bash
# The real deskhunt binary in the headless Wayland session (run it under
# tests/support/wayland_session.sh --scale S) with QT_QPA_PLATFORM=PLATFORM,
# at the output's scale, as a laptop user runs it:
#   the playfield covers the output; its desktop copy is the compositor's
#   own screenshot (device pixels): pixel for pixel on Qt's Wayland platform,
#   and on xcb, where XWayland has fewer pixels than the output and the
#   compositor scales them up, as near as the scale there and back allows;
#   the labels are 25 logical pixels high at the scale (in device pixels);
#   the Wayland layer draws (nothing said on stderr); a sweep of the pointer
#   kills (the score changes); Escape ends the program with code 0.
#
#   hidpi_e2e.sh DESKHUNT SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
s=${WAYLAND_OUTPUT_SCALE:-1}
what="$platform, scale $s"
# The desktop in logical pixels, as the compositor places windows.
lw=$(awk -v v="$w" -v s="$s" 'BEGIN { printf "%d", v / s }')
lh=$(awk -v v="$h" -v s="$s" 'BEGIN { printf "%d", v / s }')
# device X of a logical one
dev() { awk -v v="$1" -v s="$s" 'BEGIN { printf "%d", v * s }'; }

pointer "move $((w - 1)) $((h - 1))"
sleep 1.3
grim before.png
QT_QPA_PLATFORM=$platform "$deskhunt" >deskhunt.out 2>deskhunt.err &
game=$!
if wait_for_playfield "$game" "0 0 $lw $lh" 30; then
    pass "$what: the playfield covers the output ($lw x $lh logical, $w x $h device pixels)"
else
    fail "$what: the playfield does not cover the output: $(playfield_window)"
fi
sleep 0.5
grim start.png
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

sweep_watched "$w" "$h" 2
score_changed=
for shot in shots/*.png; do
    "$check" differs start.png "$shot" "$(dev 122)" "$(dev 10)" "$(dev 77)" "$(dev 21)" && {
        score_changed=$shot
        break
    }
done
[ -n "$score_changed" ] && pass "$what: the sweep kills: the score changes ($score_changed)" ||
    fail "$what: the score label never changed during the sweep ($(shots_taken) shots)"
key_ends "$game" Escape "$what"
[ -n "$keep" ] && cp start.png "$keep/$platform-scale$s-start.png"
[ -s deskhunt.err ] && { echo "--- deskhunt's stderr:"; cat deskhunt.err; }
exit $((failures > 0))
