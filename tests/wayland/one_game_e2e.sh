#!/bin/bash
# One game per display in the headless Wayland session (run it under
# tests/support/wayland_session.sh): with a game on QT_QPA_PLATFORM=PLATFORM
# playing, a second start on either Qt platform (Wayland, or X11 on this
# compositor's XWayland) says in one line that a game is running and leaves
# with code 3, and the first still ends on Escape. After the first is killed
# with SIGKILL a new game starts.
#
#   one_game_e2e.sh DESKHUNT SOURCE_DIR PLATFORM
set -u
deskhunt=$1 source_dir=$2 platform=$3
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
leaves_within_ms=5000

QT_QPA_PLATFORM=$platform "$deskhunt" 2>first.err &
first=$!
wait_for_playfield "$first" "0 0 $w $h" || { fail "$platform: the first game never showed"; kill "$first"; exit 1; }
for second_platform in wayland xcb; do
    what="$platform, then $second_platform"
    start=$(now_ms)
    QT_QPA_PLATFORM=$second_platform "$deskhunt" >second.out 2>second.err &
    second=$!
    wait_until $((leaves_within_ms / 1000 * 2)) gone "$second"
    elapsed=$(( $(now_ms) - start ))
    if ! gone "$second"; then
        fail "$what: the second game still runs ${elapsed} ms after its start"
        kill -9 "$second"
    fi
    wait "$second"
    status=$?
    [ "$elapsed" -le "$leaves_within_ms" ] && [ "$status" = 3 ] &&
        pass "$what: the second game left after ${elapsed} ms with code 3" ||
        fail "$what: the second game left after ${elapsed} ms with code $status"
    if [ "$(wc -l <second.err)" = 1 ] && grep -qx "deskhunt: a game is already running on this display (.*)" second.err &&
        [ ! -s second.out ]; then
        pass "$what: one line: $(cat second.err)"
    else
        fail "$what: not one line saying a game runs:"
        cat second.out second.err
    fi
done
[ "$(playfield_window)" = "0 0 $w $h 1" ] && pass "$platform: the first playfield still covers the output" ||
    fail "$platform: the first playfield is now $(playfield_window)"
key_ends "$first" Escape "$platform: the first game, after the second ones left"

QT_QPA_PLATFORM=$platform "$deskhunt" 2>killed.err &
killed=$!
wait_for_playfield "$killed" "0 0 $w $h" || fail "$platform: the game to be killed never showed"
kill -KILL "$killed"
wait "$killed" 2>/dev/null
QT_QPA_PLATFORM=$platform "$deskhunt" 2>next.err &
next=$!
if wait_for_playfield "$next" "0 0 $w $h"; then
    pass "$platform: a game starts after one was killed with SIGKILL"
    key_ends "$next" Escape "$platform: the game after the killed one"
else
    fail "$platform: no game started after one was killed with SIGKILL:"
    cat next.err
    kill "$next" 2>/dev/null
fi
exit $((failures > 0))
