#!/bin/bash
# The real deskhunt binary in a headless GNOME Shell session (run it under
# tests/support/gnome_session.sh) with QT_QPA_PLATFORM=PLATFORM (wayland, or
# xcb on Xwayland), as a user meets it the first time:
#   with nothing stored, GNOME asks in a dialog of its own whether programs
#   may take screenshots; the game waits for the answer, showing nothing of
#   its own, for as long as the person takes (here 15 s); Allow gives the
#   copy of the desktop, with no pointer frozen in it; a sweep kills icons;
#   Escape ends the game with code 0;
#   Deny (Escape on the dialog) gives the button face and one line naming
#   the command that allows screenshots again; that command, run as the line
#   gives it, makes the next start give the copy;
#   no screenshot file is left in the home.
#
#   gnome_e2e.sh DESKHUNT SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
robust_check=$source_dir/tests/robustness/check.py
export QT_QPA_PLATFORM=$platform
what=$platform

# The shell's own screenshots, without the pointer; keys through the helper.
shot() {
    local file=$1
    [[ $file == /* ]] || file=$PWD/$file
    pointer "shot $file"
}
key() { pointer "key $1"; }
store() {
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method "org.freedesktop.impl.portal.PermissionStore.$1" screenshot "${@:2}"
}

# Where the pointer rests while the game starts, and where it goes after
# (for rest_place_clear).
rest_x=300 rest_y=300 away_x=$((w - 300)) away_y=$((h - 200))
# The middle of the output, where GNOME's dialog shows.
dialog_box="$((w / 2 - 100)) $((h / 2 - 40)) 200 80"
# Label2, the long label at the top: the game's own pixels.
label_box="225 10 300 21"

sweep_watched() { sweep_with_shots "$@"; }

touch marker
sleep 1
pointer "move $rest_x $rest_y" "sleep 300"
shot before.png

echo "--- $what: first start, answered Allow after 15 s"
store Delete screenshot >/dev/null 2>&1
"$deskhunt" >game.out 2>game.err &
game=$!
start=$SECONDS
if wait_for_change 30 "$dialog_box" dialog.png; then
    pass "$what: GNOME's dialog shows $((SECONDS - start)) s after launch"
else
    fail "$what: no dialog within 30 s"
fi
[ $((SECONDS - start)) -lt 15 ] && sleep $((15 - (SECONDS - start)))
shot asking.png
if kill -0 "$game" 2>/dev/null && [ ! -s game.err ]; then
    pass "$what: after $((SECONDS - start)) s the game still waits for the answer, saying nothing"
else
    fail "$what: the game did not wait for the answer: $(cat game.err)"
fi
# Allow is the button after Deny, which has the focus.
key Tab
key Return
if wait_for_change 30 "$label_box" shown.png; then
    pass "$what: the playfield shows after Allow"
else
    fail "$what: no playfield within 30 s of Allow"
fi
sleep 0.5
shot start.png
"$robust_check" copy before.png start.png 1 &&
    pass "$what: the desktop copy is in place" || fail "$what: the desktop copy differs from the desktop"
rest_place_clear $rest_x $rest_y $away_x $away_y && pass "$what: no pointer frozen in the copy where it rested at launch" ||
    fail "$what: the copy holds something where the pointer rested at launch (rest*.png)"
[ "$(store Lookup screenshot)" = "({'': ['yes']}, <byte 0x00>)" ] &&
    pass "$what: GNOME stored the Allow" || fail "$what: the store holds $(store Lookup screenshot)"
sweep_watched "$w" "$h" 2
dead=$("$check" find "$source_dir/assets/icon00.gif" shots/*.png)
[ "$dead" -ge 1 ] && pass "$what: the sweep kills: up to $dead dead icons in one of $(shots_taken) screenshots" ||
    fail "$what: no dead icon in any of $(shots_taken) screenshots during the sweep"
grep '^deskhunt:' game.err && fail "$what: deskhunt complained"
key_ends "$game" Escape "$what"
[ -n "$keep" ] && cp dialog.png "$keep/gnome-$platform-dialog.png" && cp start.png "$keep/gnome-$platform-allowed.png"

echo "--- $what: first start, answered Deny (Escape on the dialog)"
store Delete screenshot >/dev/null 2>&1
"$deskhunt" >game.out 2>game.err &
game=$!
wait_for_change 30 "$dialog_box" dialog.png || fail "$what: no dialog within 30 s"
sleep 1
key Escape
# The playfield shows its button face behind the sprites.
for _ in $(seq 60); do
    shot denied.png
    awk -v s="$("$check" plain denied.png)" 'BEGIN { exit !(s >= 0.85) }' && break
    sleep 0.5
done
plain=$("$check" plain denied.png)
awk -v s="$plain" 'BEGIN { exit !(s >= 0.85) }' &&
    pass "$what: the button face behind the sprites after Deny ($plain of the output one colour)" ||
    fail "$what: no button face after Deny: only $plain of the output one colour"
lines=$(grep -c '^deskhunt:' game.err)
undo=$(sed -n 's/^deskhunt: no desktop copy: .*allow screenshots again with: \(gdbus call .*\)$/\1/p' game.err)
if [ "$lines" = 1 ] && [ -n "$undo" ]; then
    pass "$what: one line, naming the command: $(cat game.err)"
else
    fail "$what: expected one line with the command that allows screenshots again: $(cat game.err)"
fi
key_ends "$game" Escape "$what, denied"
if [ -n "$undo" ]; then
    bash -c "$undo" >/dev/null && pass "$what: the line's command runs" || fail "$what: the line's command failed"
fi
"$deskhunt" >game.out 2>game.err &
game=$!
if wait_for_change 30 "$label_box" shown.png; then
    sleep 0.5
    shot again.png
    "$robust_check" copy before.png again.png 1 &&
        pass "$what: after the line's command the next start gives the copy" ||
        fail "$what: after the line's command the next start gives no copy: $(cat game.err)"
else
    fail "$what: no playfield within 30 s after the line's command"
fi
key_ends "$game" Escape "$what, allowed again"
[ -n "$keep" ] && cp denied.png "$keep/gnome-$platform-denied.png"

left=$(files_left)
[ -z "$left" ] && pass "$what: no screenshot file left in the home" ||
    fail "$what: screenshot files left behind: $left"
exit $((failures > 0))
