#!/bin/bash
# The real deskhunt binary, started as a user would from a folder holding
# Glass3.wav, on a display with a known desktop picture (run it under
# tests/support/with_display.sh --desktop ...):
#   the desktop copy shows; a sweep of the pointer kills icons (the dead-icon
#   picture appears on screen, the glass sound reaches the sound server);
#   Escape ends the program with exit code 0 within a second.
#
#   deskhunt_e2e.sh DESKHUNT SOURCE_DIR
set -u
deskhunt=$1
source_dir=$2
check=$source_dir/tests/e2e/screen_check.py
work=${DESKHUNT_TEST_DIR:?run under with_display.sh}
. "$source_dir/tests/support/lib.sh"

cd "$work" || exit 1
cp "$source_dir/Glass3.wav" .
import -window root desktop.png

parec -d t.monitor --file-format=wav recording.wav &
recorder=$!
# parec takes a moment (longer on a busy machine) to deliver its first
# samples; a sound before then would go unrecorded.
wait_until "$precondition_wait" larger_than recording.wav 8192 ||
    { fail "the sound server's recording never started"; kill "$recorder"; exit 1; }

"$deskhunt" >deskhunt.log 2>&1 &
game=$!
if ! wait_for_playfield "$game"; then
    fail "the playfield never showed"
    kill "$game"; kill "$recorder"
    exit 1
fi
sleep 0.3
import -window root start.png

# The desktop copy: all but the controls (some 6 % of this screen) unchanged.
share=$("$check" same desktop.png start.png)
if awk -v s="$share" 'BEGIN { exit !(s >= 0.90) }'; then
    pass "desktop copy shows: $share of the screen unchanged"
else
    fail "desktop copy: only $share of the screen unchanged"
fi
geometry=$(xwininfo -id "$(xdotool search --onlyvisible --name '^Form1$' | head -1)" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x","y","w","h}')
[ "$geometry" = "0,0,1280,720" ] && pass "window covers the screen" || fail "window at $geometry"

dead_before=$("$check" find "$source_dir/assets/icon00.gif" start.png)
[ "$dead_before" = 0 ] && pass "no dead icon before the sweep" || fail "$dead_before dead icons before any kill"

# Sweep the pointer across the whole screen in one xdotool call.
moves=()
for y in $(seq 40 20 710); do
    for x in $(seq 0 20 1279); do moves+=(mousemove "$x" "$y"); done
done
xdotool "${moves[@]}"
import -window root swept.png
dead_after=$("$check" find "$source_dir/assets/icon00.gif" swept.png)
[ "$dead_after" -ge 1 ] && pass "$dead_after dead icons on screen after the sweep" ||
    fail "no dead icon on screen after the sweep"

sleep 1.2
escape_ends "$game" "deskhunt"

kill "$recorder"
wait "$recorder" 2>/dev/null
loudest=$("$check" peak recording.wav)
if awk -v p="$loudest" 'BEGIN { exit !(p >= 0.02) }'; then
    pass "glass sound recorded at the sound server, peak $loudest"
else
    fail "nothing heard: peak $loudest"
fi

if [ -n "${DESKHUNT_E2E_KEEP:-}" ]; then cp start.png swept.png recording.wav "$DESKHUNT_E2E_KEEP"/; fi
[ -s deskhunt.log ] && { echo "--- deskhunt's output:"; cat deskhunt.log; }
exit $((failures > 0))
