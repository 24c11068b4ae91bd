#!/bin/bash
# deskhunt against hostile input from outside. Run under
# tests/support/with_display.sh.
#   - The screenshot portal's answer, from a stand-in portal on a private
#     session bus (WAYLAND_DISPLAY set and QT_QPA_PLATFORM=xcb, so the game
#     asks the portal): an answer naming a named pipe nobody writes, a text
#     file, or a 53-byte PNG whose text chunk claims 2 GB. Each time the
#     playfield shows, one line says what was wrong with the file, and Escape
#     ends the game with code 0; the pipe is still there, the regular files
#     (which the portal named as written for the game) are gone; after the
#     PNG the game's peak memory stays under 200 MB. An answer from
#     another program on the bus is ignored (what it names stays) and the
#     portal's own picture is the copy.
#   - A huge Glass3.wav (200 MB) and one of a sound too long: the kills ring
#     the X server's bell, and nothing reaches the sound server.
#
#   outside_inputs.sh DESKHUNT SOURCE_DIR BELL_WATCH [--no-memory]
# --no-memory: no memory bound (sanitizer builds hold memory back on purpose).
set -u
deskhunt=$1 source_dir=$2 bell_watch=$3 memory=1
[ "${4:-}" = --no-memory ] && memory=0
. "$source_dir/tests/robustness/lib.sh"
. "$source_dir/tests/support/ready.sh"
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
read -r w h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
check=$source_dir/tests/e2e/screen_check.py
fake_portal=$source_dir/tests/wayland/fake_portal.py
cp "$source_dir/Glass3.wav" .

# A session bus of our own, with nothing on it but what a case puts there.
dbus-daemon --config-file="$source_dir/tests/wayland/bare_bus.conf" --print-address --nofork >bus.address &
bus=$!
trap 'kill "$bus" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s bus.address ] && break; sleep 0.05; done
address=$(head -1 bus.address)
[ -n "$address" ] || { echo "FAIL: the session bus did not start"; exit 1; }

# portal_case NAME FAKE_PORTAL_ARGS...: the game against a stand-in portal
# that answers as told; leaves the game running as $game, its stderr in
# NAME.err, and the portal as $portal.
portal_case() {
    local name=$1
    shift
    DBUS_SESSION_BUS_ADDRESS=$address "$fake_portal" "$name.portal.log" "$@" >"$name.portal.out" 2>&1 &
    portal=$!
    wait_for_ready "$name.portal.out" || fail "$name: the stand-in portal did not start"
    DBUS_SESSION_BUS_ADDRESS=$address WAYLAND_DISPLAY=wayland-deskhunt-test QT_QPA_PLATFORM=xcb \
        "$deskhunt" >"$name.out" 2>"$name.err" &
    game=$!
    if wait_for_playfield "$game" 30; then
        pass "$name: the playfield shows"
    else
        fail "$name: the playfield did not show within 30 s"
    fi
}
end_portal() { kill "$portal" 2>/dev/null; wait "$portal" 2>/dev/null; }
one_line() {
    local name=$1 says=$2 lines
    lines=$(grep -c '^deskhunt:' "$name.err")
    if [ "$lines" = 1 ] && grep -q "^deskhunt: no desktop copy: .*$says" "$name.err"; then
        pass "$name: $(grep '^deskhunt:' "$name.err")"
    else
        fail "$name: expected one line saying \"$says\", got $lines:"; cat "$name.err"
    fi
}

# A named pipe nobody writes: opening it for reading would wait for ever.
mkfifo answer.pipe
portal_case "a named pipe" uri "file://$PWD/answer.pipe"
one_line "a named pipe" "answer.pipe is not a regular file"
escape_ends "$game" "a named pipe"
[ -p answer.pipe ] && pass "a named pipe: still there" || fail "a named pipe: gone"
end_portal

# A text file where the portal's picture should be: no picture, and no file
# left behind either.
printf 'my notes\n' >notes.txt
portal_case "a text file" uri "file://$PWD/notes.txt"
one_line "a text file" "notes.txt is not a PNG picture"
escape_ends "$game" "a text file"
[ ! -e notes.txt ] && pass "a text file: removed" || fail "a text file: left behind"
end_portal

# 53 bytes whose text chunk claims 2 GB, which libpng once allocated.
/usr/bin/python3 -c "import sys; open('claims.png', 'wb').write(bytes.fromhex(sys.argv[1]))" \
    89504e470d0a1a0a0000000d49484452000000400000003008020000002e29eb487fffffff74455874436f6d6d656e740078787878
portal_case "a PNG claiming 2 GB" uri "file://$PWD/claims.png"
one_line "a PNG claiming 2 GB" "declares a chunk tEXt of 2147483647 bytes"
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$game/status" 2>/dev/null)
if [ "$memory" = 1 ]; then
    [ -n "$peak_kb" ] && [ "$peak_kb" -lt $((200 * 1024)) ] &&
        pass "a PNG claiming 2 GB: peak memory $((peak_kb / 1024)) MB" ||
        fail "a PNG claiming 2 GB: peak memory ${peak_kb:-unknown} kB"
else
    echo "(a PNG claiming 2 GB: peak memory $((${peak_kb:-0} / 1024)) MB, not bounded in this build)"
fi
escape_ends "$game" "a PNG claiming 2 GB"
[ ! -e claims.png ] && pass "a PNG claiming 2 GB: removed" || fail "a PNG claiming 2 GB: left behind"
end_portal

# Another program on the bus answers first, naming a picture of the user's
# of the screen's size; the portal answers after it with its own.
"$source_dir/tests/wayland/background.py" "$w" "$h" portal.png
convert portal.png -negate victim.png
portal_case "an answer from another program" impostor "file://$PWD/victim.png" "$PWD/portal.png"
sleep 0.5
import -window root impostor.png
lines=$(grep -c '^deskhunt:' "an answer from another program.err")
[ "$lines" = 0 ] && pass "an answer from another program: the portal's answer taken, nothing said" ||
    { fail "an answer from another program: stderr says:"; cat "an answer from another program.err"; }
share=$("$check" same portal.png impostor.png)
awk -v s="$share" 'BEGIN { exit !(s >= 0.90) }' &&
    pass "an answer from another program: the portal's picture shows ($share of the screen)" ||
    fail "an answer from another program: only $share of the screen is the portal's picture"
escape_ends "$game" "an answer from another program"
[ -f victim.png ] && pass "an answer from another program: what it named is still there" ||
    fail "an answer from another program: what it named is gone"
end_portal

# Sound files beyond the bounds: the bell at the kills, no sound played.
make_huge() {
    # A header that honestly claims 200 MB, the glass sound, then (sparse)
    # silence: it would play for 19 minutes.
    /usr/bin/python3 - "$source_dir/Glass3.wav" Glass3.wav <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
size = 200 << 20
data[4:8] = struct.pack("<I", size - 8)
data[40:44] = struct.pack("<I", size - 44)
with open(sys.argv[2], "wb") as f:
    f.write(data)
    f.truncate(size)
PY
}
make_long() { sox -n -r 8000 -c 1 -b 16 Glass3.wav synth 11 sine 440 gain -3; }
peak() { "$check" peak sound.wav 2>/dev/null || echo 0; }
for kind in huge long; do
    what="a Glass3.wav too $kind"
    rm -f Glass3.wav
    "make_$kind"
    "$bell_watch" >bells.out 2>&1 &
    watcher=$!
    wait_for_ready bells.out || fail "$what: the bell watcher did not start"
    rm -f sound.wav
    record sound.wav
    "$deskhunt" >"sound-$kind.out" 2>"sound-$kind.err" &
    game=$!
    wait_for_playfield "$game" 30 || fail "$what: the playfield never showed"
    # Sweeps until two kills have rung, for some 10 s at most: the second
    # shows the file is read again, not held as busy.
    for _ in $(seq 20); do
        sweep "$w" "$h"
        [ "$(grep -c bell bells.out)" -ge 2 ] && break
        sleep 0.3
    done
    sleep 0.5
    bells=$(grep -c bell bells.out)
    loudest=$(peak)
    escape_ends "$game" "$what"
    kill "$recorder" "$watcher"
    wait "$recorder" "$watcher" 2>/dev/null
    [ "$bells" -ge 2 ] && pass "$what: the kills rang the bell $bells times" ||
        fail "$what: the bell rang $bells times"
    awk -v p="$loudest" 'BEGIN { exit !(p < 0.02) }' && pass "$what: nothing played (peak $loudest)" ||
        fail "$what: a sound played (peak $loudest)"
done
exit $((failures > 0))
