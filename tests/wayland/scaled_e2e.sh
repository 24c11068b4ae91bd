#!/bin/bash
# The real deskhunt binary in the headless Wayland session (run it under
# tests/support/wayland_session.sh) with QT_SCALE_FACTOR=2: on Qt's
# Wayland platform the game's own drawing path at device pixels, on xcb
# (XWayland) the X11 one; nothing is said. Either way the playfield covers the output,
# its desktop copy is the compositor's screenshot pixel for pixel around
# the (doubled) controls, the sprites move, and Escape ends it with code 0.
#
#   scaled_e2e.sh DESKHUNT SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
what="$platform, scale 2"

pointer "move $((w - 1)) $((h - 1))"
sleep 1.3
grim before.png
QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=$platform "$deskhunt" >deskhunt.out 2>deskhunt.err &
game=$!
if wait_for_playfield "$game" "0 0 $w $h" 30; then
    pass "$what: the playfield covers the output ($w x $h)"
else
    fail "$what: the playfield does not cover the output: $(playfield_window)"
fi
sleep 0.5
grim start.png
"$source_dir/tests/robustness/check.py" copy before.png start.png 2 &&
    pass "$what: the desktop copy is the compositor's screenshot, pixel for pixel" ||
    fail "$what: the desktop copy differs from the compositor's screenshot"
# A tick moves every icon by a pixel or two: a second later the picture
# below the top row differs (the whole output but its top 80 pixels).
sleep 1
grim later.png
"$check" differs start.png later.png 0 80 "$w" $((h - 80)) &&
    pass "$what: the sprites move" || fail "$what: nothing moved in a second"

said=$(grep '^deskhunt:' deskhunt.err)
[ -z "$said" ] && pass "$what: nothing said" || fail "$what: deskhunt complained: $said"
key_ends "$game" Escape "$what"
[ -n "$keep" ] && cp later.png "$keep/$platform-scaled.png"
exit $((failures > 0))
