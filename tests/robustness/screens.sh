#!/bin/bash
# The playfield on a screen of any size and device pixel ratio (QT_SCALE_FACTOR):
# the window covers the screen, the desktop copy is pixel-exact, and the
# icons wander over the whole screen, going out past every edge and coming
# back. Run under tests/support/with_display.sh --screen WxHxD --desktop ...
#
#   screens.sh PROBE SOURCE_DIR SECONDS
set -u
probe=$1
source_dir=$2
seconds=$3
here=$source_dir/tests/robustness
. "$here/lib.sh"
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
cp "$source_dir/Glass3.wav" .
ratio=${QT_SCALE_FACTOR:-1}
read -r w h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')
echo "screen ${w}x${h}, device pixel ratio $ratio"
import -window root desktop.png

"$probe" icons.log 2>probe.log &
game=$!
wait_for_playfield "$game" || fail "the playfield never showed"
sleep 0.5
import -window root start.png
geometry=$(xwininfo -id "$(xdotool search --onlyvisible --name '^Form1$' | head -1)" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2} END {print x","y","w","h}')
[ "$geometry" = "0,0,$w,$h" ] && pass "window covers the screen" || fail "window at $geometry on ${w}x${h}"
"$here/check.py" copy desktop.png start.png "$ratio" && pass "the desktop copy is pixel-exact" ||
    fail "the desktop copy differs"

# Kills now and then send icons to new random places, so that in a short
# run some come near every edge.
end=$(( $(date +%s) + seconds ))
while [ "$(date +%s)" -lt "$end" ]; do
    sleep 2
    moves=()
    for y in $(seq $((RANDOM % 60 + 44)) 96 $((h - 8))); do
        for x in $(seq 4 48 $((w - 4))); do moves+=(mousemove "$x" "$y"); done
    done
    xdotool "${moves[@]}"
done
escape_ends "$game" "at ${w}x${h}"
"$here/check.py" icons icons.log --edges --max-unseen 4 || fail "the icons did not wander as they should"
[ -n "${DESKHUNT_ROBUSTNESS_KEEP:-}" ] && cp start.png "$DESKHUNT_ROBUSTNESS_KEEP/start-${w}x${h}-$ratio.png"
exit $((failures > 0))
