#!/bin/bash
# Makes the README's screenshot of the game in play, docs/screenshot.png (or
# OUT.png): the real deskhunt, built here, on an X server of its own at
# 1280 x 720 under openbox with a tint2 panel, over a desktop picture that
# tools/wallpaper.py draws. Once the icons have wandered off, the pointer
# sweeps a band of the screen, killing a few, while frames are taken with
# the pointer drawn in; the frame kept shows the score, a dead icon falling,
# a burst if it can, and the most wandering icons (tools/screenshot.py).
#
#   tools/make_screenshot.sh [--build DIR] [OUT.png]
#
# --build takes the game and the desktop tool from a build folder that has
# the tests configured (./test.sh's build); else build-screenshot is made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" != --inside ]; then
    build=$root/build-screenshot
    if [ "${1:-}" = --build ]; then
        build=$(realpath "$2")
        shift 2
    else
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
    fi
    out=$(realpath -m "${1:-$root/docs/screenshot.png}")
    cmake --build "$build" -j8 --target deskhunt desktop_window >/dev/null
    work=$(mktemp -d /tmp/deskhunt-screenshot.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    "$root/tools/wallpaper.py" 1280 720 "$work/wallpaper.ppm"
    "$root/tests/support/with_display.sh" --screen 1280x720x24 --wm openbox \
        --desktop-tool "$build/tests/desktop_window" --desktop "$work/wallpaper.ppm" -- \
        "$0" --inside "$build/platform/qt/deskhunt" "$work" "$out"
    exit
fi

# Inside with_display.sh: the panel, the game, the sweep and the frames.
deskhunt=$2 work=$3 out=$4
cd "$DESKHUNT_TEST_DIR"
export HOME=$DESKHUNT_TEST_DIR/home XDG_RUNTIME_DIR=$DESKHUNT_TEST_DIR/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
tint2 >"$work/tint2.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    xdotool search --onlyvisible --class tint2 >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1  # the panel's first full paint

cp "$root/Glass3.wav" .
"$deskhunt" >"$work/game.log" 2>&1 &
game=$!
pids+=($game)
for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Form1$' >/dev/null 2>&1 && break
    kill -0 $game 2>/dev/null || { cat "$work/game.log"; exit 1; }
    sleep 0.1
done
# The icons start in a grid at the top left; let them spread out.
xdotool mousemove 1270 40
sleep 3
# Rounds of a sweep over a band across the middle, to and fro, row by row,
# at about 1200 px a second, with frames taken all along, until a frame has
# all that is looked for (at most three rounds; else the best of a round
# that had the score and a dead icon).
moves=()
direction=1
for y in $(seq 280 28 476); do
    if [ $direction = 1 ]; then xs=$(seq 20 24 1260); else xs=$(seq 1260 -24 20); fi
    for x in $xs; do moves+=(mousemove "$x" "$y" sleep 0.02); done
    direction=$((-direction))
done
made=no
for round in 1 2 3; do
    frames=$work/frames$round
    mkdir -p "$frames"
    xdotool mousemove 1270 40
    sleep 1
    "$root/tools/screenshot.py" capture 0 "$frames" >/dev/null
    mv "$frames/000.ppm" "$frames/start.ppm"
    : >"$frames/pointer.txt"
    "$root/tools/screenshot.py" capture 10 "$frames" >/dev/null &
    capture=$!
    sleep 0.3
    xdotool "${moves[@]}"
    wait $capture
    status=0
    "$root/tools/screenshot.py" pick "$root/assets" "$frames" "$work/round.png" || status=$?
    rm -rf "$frames"
    case $status in
        0) mv "$work/round.png" "$out"; made=yes; break ;;
        3) mv "$work/round.png" "$out"; made=yes ;;
    esac
done
xdotool key Escape
wait $game || { echo "make_screenshot.sh: the game ended with exit code $?"; exit 1; }
[ $made = yes ] || { echo "make_screenshot.sh: no round gave a frame of the game in play"; exit 1; }
echo "make_screenshot.sh: wrote $out"
