#!/bin/bash
# One game per display: a second start on a display where a game runs says
# so in one line and leaves with exit code 3, before it opens a window, and
# the first plays on with the keyboard (Escape ends it). A game on another
# display starts all the same, and after a game killed with SIGKILL a new
# one starts: the claim dies with its process. Run under
# tests/support/with_display.sh.
#
#   one_game.sh DESKHUNT SOURCE_DIR
set -u
deskhunt=$1
source_dir=$2
. "$source_dir/tests/support/lib.sh"
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
cp "$source_dir/Glass3.wav" .
# The second game must leave before it could do anything a user sees: it
# opens no window, so it ends well within this, however loaded the machine.
leaves_within_ms=5000

playfields() { xdotool search --name '^Form1$' 2>/dev/null | wc -l; }

"$deskhunt" 2>first.log &
first=$!
wait_for_playfield "$first" || { fail "the first game's playfield never showed"; kill "$first"; exit 1; }

start=$(now_ms)
"$deskhunt" >second.out 2>second.log &
second=$!
most=0
while kill -0 "$second" 2>/dev/null && [ $(( $(now_ms) - start )) -lt $((leaves_within_ms * 2)) ]; do
    n=$(playfields)
    [ "$n" -gt "$most" ] && most=$n
    sleep 0.01
done
elapsed=$(( $(now_ms) - start ))
if kill -0 "$second" 2>/dev/null; then
    fail "the second game still runs ${elapsed} ms after its start"
    kill -9 "$second"
fi
wait "$second"
status=$?
[ "$elapsed" -le "$leaves_within_ms" ] && pass "the second game left ${elapsed} ms after its start" ||
    fail "the second game left only ${elapsed} ms after its start, not within ${leaves_within_ms} ms"
[ "$status" = 3 ] && pass "the second game's exit code is 3" || fail "the second game's exit code is $status, not 3"
line="deskhunt: a game is already running on this display ($DISPLAY)"
if [ "$(cat second.log)" = "$line" ] && [ ! -s second.out ]; then
    pass "the second game said one line: $line"
else
    fail "the second game's output is not the one line \"$line\":"
    cat second.out second.log
fi
[ "$most" -le 1 ] && [ "$(playfields)" = 1 ] && pass "no second playfield appeared" ||
    fail "$most playfields were seen while the second game ran, $(playfields) now"

playfield_has_focus && pass "the first game still has the keyboard focus" ||
    fail "the first game lost the keyboard focus to $(xdotool getwindowfocus getwindowname 2>&1)"
escape_ends "$first" "the first game, after the second left"

# Another display holds a game of its own while the first one plays here.
"$deskhunt" 2>here.log &
here=$!
wait_for_playfield "$here" || fail "the game on this display never showed"
DESKHUNT_GAME=$deskhunt "$source_dir/tests/support/with_display.sh" -- bash -c '
    . "$0/tests/support/lib.sh"
    cd "$DESKHUNT_TEST_DIR" && cp "$0/Glass3.wav" .
    "$DESKHUNT_GAME" 2>there.log &
    game=$!
    if wait_for_playfield "$game"; then
        escape_ends "$game" "a game on another display, beside this one"
    else
        fail "a game on another display never showed:"; cat there.log; kill "$game"
    fi
    exit $((failures > 0))' "$source_dir" >other-display.out 2>&1
other=$?
cat other-display.out
[ "$other" = 0 ] && pass "a game on another display played beside this one" ||
    fail "a game on another display did not play beside this one"
escape_ends "$here" "the game on this display, after the other display's"

# A game killed outright leaves no claim behind.
"$deskhunt" 2>killed.log &
killed=$!
wait_for_playfield "$killed" || fail "the game to be killed never showed"
kill -KILL "$killed"
wait "$killed" 2>/dev/null
"$deskhunt" 2>after-kill.log &
next=$!
if wait_for_playfield "$next"; then
    pass "a game starts after one was killed with SIGKILL"
    escape_ends "$next" "the game after the killed one"
else
    fail "no game started after one was killed with SIGKILL:"
    cat after-kill.log
    kill "$next" 2>/dev/null
fi
echo "one_game: $passes passed, $failures failed"
exit $((failures > 0))
