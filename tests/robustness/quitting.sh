#!/bin/bash
# Escape ends deskhunt within a second, whatever goes on: right after the
# playfield shows, during a pointer storm over the icons, and while the
# glass sound plays. Run under tests/support/with_display.sh.
#
#   quitting.sh DESKHUNT SOURCE_DIR
set -u
deskhunt=$1
source_dir=$2
. "$source_dir/tests/robustness/lib.sh"
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
read -r w h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')

# A sound of five seconds, so that one surely plays when Escape comes.
sox -n -r 44100 -c 1 -b 16 Glass3.wav synth 5 sine 440 gain -3

"$deskhunt" 2>right-away.log &
game=$!
wait_for_playfield "$game" || fail "the playfield never showed"
escape_ends "$game" "right after start-up"

"$deskhunt" 2>storm.log &
game=$!
wait_for_playfield "$game" || fail "the playfield never showed"
storm "$w" "$h" &
stormer=$!
sleep 2  # two seconds of storm before Escape
escape_ends "$game" "during a pointer storm"
kill "$stormer"; wait "$stormer" 2>/dev/null

peak() { "$source_dir/tests/e2e/screen_check.py" peak sound.wav 2>/dev/null || echo 0; }
# A short latency, so that what plays reaches the file soon.
parec --latency-msec=20 -d t.monitor --file-format=wav sound.wav &
recorder=$!
# parec takes a moment to deliver samples: until its file grows past the header.
wait_until "$precondition_wait" larger_than sound.wav 44 || fail "the recording never started"
"$deskhunt" 2>sound.log &
game=$!
wait_for_playfield "$game" || fail "the playfield never showed"
# The window takes pointer moves only once it is mapped and exposed: sweep
# until an icon is hit and its sound is heard, for at most some 5 s.
heard=0
for _ in $(seq 10); do
    sweep "$w" "$h"
    for _ in $(seq 10); do
        loudest=$(peak)
        awk -v p="$loudest" 'BEGIN { exit !(p >= 0.02) }' && { heard=1; break 2; }
        sleep 0.05
    done
done
escape_ends "$game" "while the glass sound plays"
kill "$recorder"; wait "$recorder" 2>/dev/null
[ "$heard" = 1 ] && pass "the sound was playing (peak $(peak))" || fail "no sound was playing (peak $(peak))"

for log in right-away.log storm.log sound.log; do
    [ -s "$log" ] && { echo "--- $log:"; cat "$log"; }
done
exit $((failures > 0))
