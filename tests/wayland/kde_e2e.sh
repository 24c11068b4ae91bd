#!/bin/bash
# The real deskhunt binary in a headless KDE Plasma session (run it under
# tests/support/kde_session.sh) with QT_QPA_PLATFORM=PLATFORM (wayland, or
# xcb on Xwayland):
#   the copy of the desktop in place, with no pointer frozen in it where the
#   pointer rested at launch (KDE's portal draws the pointer into its
#   screenshots; without the game's veil over it the same check sees the
#   arrow); the labels at their place; a sweep kills icons; Escape ends the
#   game with code 0;
#   without a Pictures folder (where KDE's portal saves first) the button
#   face and one line naming the folder; once it is made, as the line says,
#   the next start gives the copy;
#   no screenshot file is left in the home or in Pictures.
#
#   kde_e2e.sh DESKHUNT SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
robust_check=$source_dir/tests/robustness/check.py
export QT_QPA_PLATFORM=$platform
what=$platform

# KWin lets only the portal take screenshots: through it, with the pointer
# drawn in. Keys by evdev code.
shot() { "$source_dir/tests/support/portal_shot.py" "$1"; }
key() {
    case $1 in
        Escape) pointer "key 1" ;;
        Return) pointer "key 28" ;;
        *) echo "kde_e2e: no code for the key $1" >&2; return 1 ;;
    esac
}

# Where the pointer rests while the game starts, and where it goes after;
# before.png is taken with it in the far corner, out of every check's way.
rest_x=300 rest_y=300 away_x=$((w - 300)) away_y=$((h - 200))
# Label2, the long label at the top: the game's own pixels at their place.
label_box="225 10 300 21"

# Starts the game with the pointer resting at its place; waits for the labels.
start_game() {
    pointer "move $rest_x $rest_y" "sleep 200"
    "$@" "$deskhunt" >game.out 2>game.err &
    game=$!
    wait_for_change 30 "$label_box" shown.png
}

touch marker
sleep 1
pointer "move $((w - 1)) $((h - 1))" "sleep 200"
shot before.png

echo "--- $what: the copy"
start_game && pass "$what: the playfield shows, its labels in place" ||
    fail "$what: no playfield within 30 s: $(cat game.err)"
sleep 0.3
pointer "move $away_x $away_y" "sleep 200"
shot start.png
"$robust_check" copy before.png start.png 1 &&
    pass "$what: the desktop copy is in place" || fail "$what: the desktop copy differs from the desktop"
rest_place_clear $rest_x $rest_y $away_x $away_y && pass "$what: no pointer frozen in the copy where it rested at launch" ||
    fail "$what: the copy holds something where the pointer rested at launch (rest*.png)"
sweep_watched "$w" "$h" 2
dead=$("$check" find "$source_dir/assets/icon00.gif" shots/*.png)
[ "$dead" -ge 1 ] && pass "$what: the sweep kills: up to $dead dead icons in one of $(shots_taken) screenshots" ||
    fail "$what: no dead icon in any of $(shots_taken) screenshots during the sweep"
grep '^deskhunt:' game.err && fail "$what: deskhunt complained"
key_ends "$game" Escape "$what"
[ -n "$keep" ] && cp start.png "$keep/kde-$platform-start.png"

echo "--- $what: the same check where the game does not know it is on KDE"
start_game env XDG_CURRENT_DESKTOP= || fail "$what: no playfield within 30 s: $(cat game.err)"
rest_place_clear $rest_x $rest_y $away_x $away_y && fail "$what: the check saw no frozen pointer even without the veil" ||
    pass "$what: without the veil the check sees the pointer frozen in the copy"
key_ends "$game" Escape "$what, unveiled"
[ -n "$keep" ] && cp rest1.png "$keep/kde-$platform-unveiled.png"

echo "--- $what: no Pictures folder"
pictures=$HOME/Pictures
rmdir "$pictures" || fail "$what: $pictures could not be removed"
"$deskhunt" >game.out 2>game.err &
game=$!
for _ in $(seq 60); do
    grep -q '^deskhunt:' game.err && break
    sleep 0.5
done
sleep 1
lines=$(grep -c '^deskhunt:' game.err)
if [ "$lines" = 1 ] && grep -q "^deskhunt: no desktop copy: .*$pictures does not exist: create it (mkdir -p '$pictures')\$" game.err; then
    pass "$what: one line, naming the folder: $(cat game.err)"
else
    fail "$what: expected one line naming $pictures: $(cat game.err)"
fi
key_ends "$game" Escape "$what, no Pictures"
mkdir -p "$pictures"
start_game || fail "$what: no playfield within 30 s with the folder made: $(cat game.err)"
sleep 0.3
shot again.png
"$robust_check" copy before.png again.png 1 &&
    pass "$what: with the folder made the next start gives the copy" ||
    fail "$what: with the folder made still no copy: $(cat game.err)"
key_ends "$game" Escape "$what, Pictures made"

left=$(files_left)
[ -z "$left" ] && pass "$what: no screenshot file left in the home or in Pictures" ||
    fail "$what: screenshot files left behind: $left"
exit $((failures > 0))
