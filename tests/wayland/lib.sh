# Helpers for the end-to-end tests in the headless Wayland sessions
# (tests/support/wayland_session.sh, gnome_session.sh, kde_session.sh),
# beside those of tests/support/lib.sh (fail, pass, wait_until, key_ends),
# whose press_key and wait_for_playfield this puts the compositor's in place
# of. Source it, then call enter_session. `shot` and `key` are sway's; a test
# in another session defines its own after sourcing this.
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

# Into the session's scratch folder, with the sound file the game reads;
# sets `check` (check.py) and the output's size `w` and `h`.
enter_session() {
    local source_dir=$1
    check=$source_dir/tests/wayland/check.py
    cd "${DESKHUNT_TEST_DIR:?run under wayland_session.sh}" || return 1
    cp "$source_dir/Glass3.wav" . || return 1
    w=${WAYLAND_OUTPUT_SIZE%x*} h=${WAYLAND_OUTPUT_SIZE#*x}
}

# Sends pointer commands (see tests/support/virtual_pointer.c) and waits
# until the compositor has seen them all.
pointer() {
    local token="t$RANDOM$RANDOM"
    printf '%s\n' "$@" "sync $token" >"$WAYLAND_POINTER"
    wait_until "$precondition_wait" grep -qx "$token" "$WAYLAND_POINTER_ACKS" && return 0
    echo "the virtual pointer did not answer" >&2
    return 1
}

# "X Y W H FULLSCREEN_MODE" of the playfield, or nothing.
playfield_window() { swaymsg -t get_tree | "$check" window; }

# wait_for_playfield GAME "X Y W H" [SECONDS]: until the playfield of the
# game GAME is on the output in full, at that place and full screen (0), or
# the game is gone or SECONDS (precondition_wait) have passed (1).
playfield_at() { [ "$(playfield_window)" = "$1 1" ]; }
wait_for_playfield() {
    wait_until --while "$1" "${3:-$precondition_wait}" playfield_at "$2"
}

# A key as the compositor's virtual keyboard types it: wtype's keyboard is
# new to the seat each time, and a key sent at once is lost.
key() { wtype -s 300 -k "$1"; }
press_key() { key "$1"; }
# key_ends GAME KEY WHAT: the key ends the game within 2 s, with code 0.
key_ends_within_ms=2000

# Screenshots into DIR, one after the other, until DIR/stop exists.
# A screenshot of the output into FILE.png.
shot() { grim "$1"; }

screenshots() { screenshots_until_stopped "$1" shot; }

# A sweep over the output below the top row of controls (the pointer
# drawn at its top stays clear of the labels), row by row, taking at
# least `seconds` in all. Each move is given a moment to arrive: moves
# that come all at once are merged by the toolkit, and on a loaded
# machine a whole row could reach the game as its last move only.
sweep() {
    local w=$1 h=$2 seconds=$3
    local rows=$(( (h - 60) / 20 + 1 ))
    local pause=$(( seconds * 1000 / rows ))
    local moves=()
    for y in $(seq 60 20 $((h - 10))); do
        for x in $(seq 0 20 $((w - 1))); do moves+=("move $x $y" "sleep 2"); done
        moves+=("sleep $pause")
    done
    pointer "${moves[@]}"
}

# sweep_watched W H SECONDS: the sweep, with screenshots taken all through it
# into shots/ (emptied first), as a dead icon may fall off the output before
# the sweep ends. Where screenshots come slowly (a portal's, on a loaded
# machine, can take seconds) one pass could see no icon falling: the sweep
# goes on, pass after pass, until sweep_shots have been taken or
# precondition_wait seconds have passed.
sweep_shots=8
shots_taken() { find shots -name '*.png' 2>/dev/null | wc -l; }
sweep_watched() {
    rm -rf shots
    screenshots shots &
    local watcher=$! end=$((SECONDS + precondition_wait))
    sweep "$1" "$2" "$3"
    while [ "$(shots_taken)" -lt "$sweep_shots" ] && [ $SECONDS -lt $end ]; do
        sweep "$1" "$2" "$3"
    done
    sleep 0.3
    touch shots/stop
    wait "$watcher"
}

# sweep_with_shots W H: the sweep with a screenshot after every third row,
# in the one stream of commands the pointer's helper reads, into shots/
# (emptied first): where the helper takes the screenshots too (GNOME's),
# screenshots taken beside the sweep would wait until it is over, when the
# dead icons have fallen away.
sweep_with_shots() {
    local moves=() n=0 row=0
    rm -rf shots
    mkdir shots
    for y in $(seq 60 20 $(($2 - 10))); do
        for x in $(seq 0 20 $(($1 - 1))); do moves+=("move $x $y" "sleep 2"); done
        row=$((row + 1))
        if [ $((row % 3)) = 0 ]; then
            moves+=("shot $PWD/shots/$n.png")
            n=$((n + 1))
        fi
    done
    pointer "${moves[@]}"
}

# wait_for_change SECONDS "X Y W H" SHOT.png: takes screenshots into SHOT
# until the box differs from before.png's (the desktop before the game);
# status 1 if it does not within SECONDS.
wait_for_change() {
    local end=$((SECONDS + $1)) box=$2 into=$3
    while [ $SECONDS -lt $end ]; do
        shot "$into"
        # shellcheck disable=SC2086
        "$check" differs before.png "$into" $box && return 0
        sleep 0.3
    done
    return 1
}

# rest_place_clear REST_X REST_Y AWAY_X AWAY_Y: with the pointer moved from
# where it rested at launch to AWAY, whether the place where it rested shows
# the desktop as before.png has it, in one of a few screenshots (an icon may
# wander over it): no pointer frozen in the copy.
rest_place_clear() {
    pointer "move $3 $4"
    for n in 1 2 3 4 5 6; do
        shot "rest$n.png"
        "$check" differs before.png "rest$n.png" $(($1 - 8)) $(($2 - 8)) 40 40 || return 0
        sleep 0.2
    done
    return 1
}

# Screenshot files in the home newer than the file "marker" here.
files_left() { find "$HOME" -type f -newer marker \( -iname '*.png' -o -iname '*.jpg' \) 2>/dev/null; }
