#!/bin/bash
# deskhunt where something it needs is missing. Run under
# tests/support/with_display.sh.
#   - no display (DISPLAY unset, or naming a server that is not there): one
#     line on standard error and exit code 1, no abort and no core dump;
#     another Qt platform chosen with QT_QPA_PLATFORM still starts;
#   - no sound server: the game plays and kills as usual, silently, with
#     nothing on standard error.
#
#   environments.sh DESKHUNT SOURCE_DIR
set -u
deskhunt=$1
source_dir=$2
. "$source_dir/tests/robustness/lib.sh"
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
cp "$source_dir/Glass3.wav" .

no_display() {
    local what=$1 status lines
    shift
    (ulimit -c 0; exec env "$@" timeout 10 "$deskhunt") >out.log 2>err.log
    status=$?
    lines=$(wc -l <err.log)
    [ "$status" = 1 ] && pass "$what: exit code 1" || fail "$what: exit code $status"
    if [ "$lines" = 1 ] && grep -q '^deskhunt: cannot open the display' err.log; then
        pass "$what: says \"$(cat err.log)\""
    else
        fail "$what: standard error held $lines lines:"; cat err.log
    fi
}
no_display "DISPLAY unset" -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=
no_display "DISPLAY naming no server" DISPLAY=:4242 QT_QPA_PLATFORM=
no_display "xcb asked for, DISPLAY unset" -u DISPLAY QT_QPA_PLATFORM=xcb

# Another platform plugin does not need the X server: still running after
# two seconds means it got past start-up.
env -u DISPLAY QT_QPA_PLATFORM=offscreen timeout 2 "$deskhunt" >/dev/null 2>offscreen.log
status=$?
[ "$status" = 124 ] && pass "QT_QPA_PLATFORM=offscreen without a display: runs" ||
    { fail "QT_QPA_PLATFORM=offscreen: exit code $status"; cat offscreen.log; }

# No sound server.
read -r w h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
PULSE_SERVER=unix:/nonexistent/socket "$deskhunt" >silent.log 2>&1 &
game=$!
wait_for_playfield "$game" || fail "no sound server: the playfield never showed"
sleep 0.5
import -window root before.png
# A dead icon falls off the screen within a second or so: screenshots are
# taken all through the sweep, not only after it.
mkdir shots
screenshots_until_stopped shots import -window root &
watcher=$!
sweep "$w" "$h"
import -window root swept.png
touch shots/stop
wait "$watcher"
sleep 0.5
import -window root later.png
kill -0 "$game" 2>/dev/null && pass "no sound server: still running after the kills" ||
    fail "no sound server: the game ended"
dead=$("$source_dir/tests/e2e/screen_check.py" find "$source_dir/assets/icon00.gif" shots/*.png swept.png)
[ "$dead" -ge 1 ] && pass "no sound server: up to $dead dead icons in one screenshot" ||
    fail "no sound server: no kill showed in $(ls shots | wc -l) screenshots during the sweep"
moving=$("$source_dir/tests/e2e/screen_check.py" same swept.png later.png)
awk -v s="$moving" 'BEGIN { exit !(s < 1.0) }' && pass "no sound server: the icons move on" ||
    fail "no sound server: the screen stood still"
escape_ends "$game" "no sound server"
grep -v 'XDG_RUNTIME_DIR\|PulseAudioService: pa_context_connect' silent.log >noise.log
[ -s noise.log ] && { fail "no sound server: standard error says:"; cat noise.log; } ||
    pass "no sound server: nothing said at the kills"
exit $((failures > 0))
