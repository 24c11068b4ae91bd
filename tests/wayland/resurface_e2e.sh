#!/bin/bash
# The playfield hidden and shown again by Qt alone, in the headless Wayland
# session (run it under tests/support/wayland_session.sh), with
# QT_QPA_PLATFORM=PLATFORM. On Qt's Wayland platform the window gets a new
# surface then, and the playfield must go on drawing on it: full screen
# again, the desktop copy in place with nothing older showing through, the
# labels at their place, the icons moving from one screenshot to the next,
# still through the layer of its own where it had one, no complaint, and
# Escape still ends the program with code 0.
#
#   resurface_e2e.sh PROBE SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
probe=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
what="$platform, shown again"
# Label2, the long label at the top.
label_box="225 10 300 21"

pointer "move $((w - 1)) $((h - 1))"
sleep 1.3
grim before.png
QT_QPA_PLATFORM=$platform "$probe" icons.log --hide-show 1500 >probe.out 2>probe.err &
game=$!
wait_for_playfield "$game" "0 0 $w $h" || fail "$what: the playfield never showed"
sleep 0.3
grim first.png
layer_before=$("$source_dir/tests/robustness/check.py" copy before.png first.png 1 >/dev/null && echo shown)
wait_until --while "$game" "$precondition_wait" grep -qx "layer.*" probe.out ||
    fail "$what: the probe never showed the window again: $(cat probe.err)"
wait_for_playfield "$game" "0 0 $w $h" && pass "$what: the playfield covers the output again, full screen" ||
    fail "$what: the playfield does not cover the output again: $(playfield_window)"
grim again1.png
sleep 0.25
grim again2.png
[ "$layer_before" = shown ] || fail "$what: the desktop copy was not in place before the window hid"
"$source_dir/tests/robustness/check.py" copy before.png again1.png 1 &&
    pass "$what: only the controls differ from the desktop" ||
    fail "$what: more than the controls differs from the desktop"
"$check" differs before.png again1.png $label_box && pass "$what: the labels show" ||
    fail "$what: no label where Label2 is"
"$check" differs again1.png again2.png 0 40 "$w" $((h - 40)) && pass "$what: the icons go on moving" ||
    fail "$what: nothing moved in a quarter of a second: the playfield no longer draws"
if [ "$platform" = wayland ]; then
    grep -qx "layer yes" probe.out && pass "$what: still through the layer of its own" ||
        fail "$what: the probe says: $(grep '^layer' probe.out)"
fi
if grep -q '^deskhunt:' probe.err; then
    fail "$what: deskhunt complained: $(grep '^deskhunt:' probe.err)"
fi
key_ends "$game" Escape "$what"
if [ -n "$keep" ]; then
    cp again1.png "$keep/$platform-shown-again.png"
fi
[ -s probe.err ] && { echo "--- the probe's stderr:"; cat probe.err; }
exit $((failures > 0))
