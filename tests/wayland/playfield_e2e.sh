#!/bin/bash
# The real deskhunt binary in the headless Wayland session (run it under
# tests/support/wayland_session.sh), with QT_QPA_PLATFORM=PLATFORM (wayland,
# or xcb on XWayland), another window open:
#   the playfield covers the whole output, full screen; its desktop copy is
#   the compositor's own screenshot pixel for pixel (through the portal),
#   at the start and after two seconds of play; the portal's file is gone;
#   the large sight shows over the playfield and a label, another pointer
#   over the button; a sweep of the pointer kills icons and changes the
#   score; Escape ends the program with code 0.
#
#   playfield_e2e.sh DESKHUNT SOURCE_DIR PLATFORM BACKGROUND.png [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 background=$4 keep=${5:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
what="$platform"

# Another window, which sway tiles over the whole output: a picture viewer
# showing the busy background again, so that the desktop is detailed still.
# sway 1.10 ends XWayland 10 s after its last X client and starts another
# at the next: a viewer that comes as one ends finds no server and leaves,
# so it is started again.
other_shows() { swaymsg -t get_tree | grep -q '"name": "other"'; }
for _ in 1 2 3; do
    display -title other -geometry +0+0 "$background" &
    other=$!
    wait_until --while "$other" "$precondition_wait" other_shows && break
done
other_shows || fail "$what: the other window never showed"
# The compositor draws the pointer into its screenshots: out of the way and
# hidden (it hides a second after it last moved).
pointer "move $((w - 1)) $((h - 1))"
sleep 1.3
grim before.png

QT_QPA_PLATFORM=$platform "$deskhunt" >deskhunt.out 2>deskhunt.err &
game=$!
if wait_for_playfield "$game" "0 0 $w $h"; then
    pass "$what: the playfield covers the output ($w x $h), full screen, with another window open"
else
    fail "$what: the playfield does not cover the output: $(playfield_window)"
fi
sleep 0.3
grim start.png
"$source_dir/tests/robustness/check.py" copy before.png start.png 1 &&
    pass "$what: the desktop copy is the compositor's screenshot, pixel for pixel" ||
    fail "$what: the desktop copy differs from the compositor's screenshot"
# The wlr backend writes its picture to /tmp/out.png (the session's own):
# the game read it, and nothing of it is left.
[ ! -e /tmp/out.png ] && pass "$what: the portal's /tmp/out.png is gone" ||
    fail "$what: the portal's /tmp/out.png is left behind"
# Two seconds of play on: still nothing but the controls differs from the
# desktop (no trail of a sprite, no older frame showing through).
sleep 2
grim playing.png
"$source_dir/tests/robustness/check.py" copy before.png playing.png 1 &&
    pass "$what: after two seconds of play only the controls differ from the desktop" ||
    fail "$what: after two seconds of play more than the controls differs from the desktop"
if grep -q '^deskhunt:' deskhunt.err; then
    fail "$what: deskhunt complained: $(grep '^deskhunt:' deskhunt.err)"
fi

# Pointer shapes. An icon may wander under any one point of the bare
# playfield: the playfield's pointer is the one most of a few points show.
cursors=(large="$source_dir/assets/sight_large.cur" small="$source_dir/assets/sight_small.cur")
shape_at() {  # X Y REFERENCE: the same place without the pointer
    # A step on, so that the pointer shows (and the window sees it move).
    pointer "move $(($1 - 1)) $2" "sleep 50" "move $1 $2"
    sleep 0.1
    grim shape.png
    "$check" cursor "$3" shape.png "$1" "$2" "${cursors[@]}"
}
bare=()
for p in "$((w - 60)) 60" "$((w - 60)) $((h - 60))" "60 $((h - 60))" "$((w / 2)) $((h / 2))" \
    "$((w / 4)) $((h - 120))"; do
    bare+=("$(shape_at $p before.png)")
done
playfield_shape=$(printf '%s\n' "${bare[@]}" | sort | uniq -c | sort -rn | awk 'NR == 1 {print $2}')
[ "$playfield_shape" = large ] && pass "$what: the large sight over the playfield" ||
    fail "$what: over the playfield: ${bare[*]}"
label=$(shape_at 400 20 start.png)
[ "$label" = large ] && pass "$what: the large sight over a label" || fail "$what: over Label2: $label"
button=$(shape_at 60 20 start.png)
[ "$button" = none ] && pass "$what: another pointer over the button" || fail "$what: over Command1: $button"

sweep_watched "$w" "$h" 2
dead=$("$check" find "$source_dir/assets/icon00.gif" shots/*.png)
[ "$dead" -ge 1 ] && pass "$what: the sweep kills: up to $dead dead icons in one of $(shots_taken) screenshots" ||
    fail "$what: no dead icon in any of $(shots_taken) screenshots during the sweep"
# Label1's text, inside its border.
score_changed=
for shot in shots/*.png; do
    "$check" differs start.png "$shot" 122 10 77 21 && { score_changed=$shot; break; }
done
[ -n "$score_changed" ] && pass "$what: the score changes during the sweep ($score_changed)" ||
    fail "$what: the score label never changed during the sweep ($(shots_taken) shots)"

key_ends "$game" Escape "$what"
kill "$other" 2>/dev/null
if [ -n "$keep" ]; then
    cp before.png "$keep/$platform-before.png"
    cp start.png "$keep/$platform-start.png"
    cp playing.png "$keep/$platform-playing.png"
    cp shots/*.png "$keep/" 2>/dev/null
fi
[ -s deskhunt.err ] && { echo "--- deskhunt's stderr:"; cat deskhunt.err; }
exit $((failures > 0))
