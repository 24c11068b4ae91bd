#!/bin/bash
# The playfield follows the primary screen while it plays: the screen shrinks
# from 2560 x 1440 to 1280 x 720 and grows back (xrandr -s), is split into two
# monitors (xrandr --setmonitor) and loses the primary one (--delmonitor).
# After each change: the window covers the primary screen, its desktop copy
# is the desktop there (a desktop window that follows the screen's size
# shows a known pattern), the button and the labels stand at their places
# in Form1's design, the game's range is the new size and the icons are on
# the new screen; at the end Escape ends the game. Run under
# tests/support/with_display.sh --screen 2560x1440x24 [--wm openbox].
#
#   screen_change.sh PROBE DESKTOP_TOOL SOURCE_DIR
set -u
probe=$1
desktop_tool=$2
source_dir=$3
here=$source_dir/tests/robustness
. "$here/lib.sh"
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
cp "$source_dir/Glass3.wav" .

# Xvfb offers only its starting mode until it is told of others.
xrandr --newmode 1280x720 0 1280 0 0 0 720 0 0 0 && xrandr --addmode screen 1280x720 ||
    { fail "xrandr could not add the mode 1280x720"; exit 1; }
"$desktop_tool" --follow-screen --pattern >desktop.out 2>&1 &
desktop=$!
trap 'kill "$desktop" 2>/dev/null' EXIT
wait_for_ready desktop.out || { fail "the desktop picture did not show"; exit 1; }
# The pattern of the whole screen: the desktop shows its top-left part on a
# smaller screen.
import -window root desktop.png

"$probe" icons.log 2>probe.log &
game=$!
wait_for_playfield "$game" || { fail "the playfield never showed"; cat probe.log; exit 1; }

# While the playfield is off the screen for a new copy there is none (and
# xwininfo without an id would wait for a click).
playfield_geometry() {
    local id
    id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -1)
    [ -n "$id" ] || { echo none; return; }
    xwininfo -id "$id" 2>/dev/null |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2} /Height/ {h=$2}
             END {print x","y","w","h}'
}
# The primary monitor as X, Y, W, H: the one marked primary, else the first
# listed, which Qt takes then.
primary_monitor() {
    xrandr --listmonitors | awk 'NR > 1 {
        split($3, g, /[x+]/); split(g[1], w, "/"); split(g[2], h, "/")
        area = g[3] "," g[4] "," w[1] "," h[1]
        if (!first) first = area
        if ($2 ~ /^\+?\*/) primary = area
    } END {print primary ? primary : first}'
}
geometry_is() { [ "$(playfield_geometry)" = "$1" ]; }
# The game's range in the probe's last line, as W,H.
game_range() { tail -n 2 icons.log | head -1 | awk '{print $2","$3}'; }
range_is() { [ "$(game_range)" = "$1" ]; }

# step NAME XRANDR-ARGUMENTS...: one change of the screens, then the checks.
step() {
    local name=$1 area x y w h lines
    shift
    lines=$(wc -l <icons.log)
    while [ $# -gt 0 ]; do
        local args=()
        while [ $# -gt 0 ] && [ "$1" != ";" ]; do args+=("$1"); shift; done
        [ $# -gt 0 ] && shift
        xrandr "${args[@]}" >/dev/null || fail "$name: xrandr ${args[*]} failed"
    done
    area=$(primary_monitor)
    IFS=, read -r x y w h <<<"$area"
    echo "--- $name: the primary screen is ${w}x${h} at ($x, $y)"
    wait_until "$precondition_wait" geometry_is "$area" &&
        pass "$name: the window covers the primary screen" ||
        fail "$name: the window is at $(playfield_geometry), the primary screen at $area"
    wait_until "$precondition_wait" range_is "$w,$h" &&
        pass "$name: the icons' range is ${w}x${h}" || fail "$name: the icons' range is $(game_range)"
    # Until the window has painted itself.
    sleep 1
    import -window root "$name.png"
    [ -n "${DESKHUNT_ROBUSTNESS_KEEP:-}" ] && cp "$name.png" "$DESKHUNT_ROBUSTNESS_KEEP/screen-change-$name.png"
    convert desktop.png -crop "${w}x${h}+${x}+${y}" +repage "desktop-$name.png"
    convert "$name.png" -crop "${w}x${h}+${x}+${y}" +repage "playfield-$name.png"
    "$here/check.py" copy "desktop-$name.png" "playfield-$name.png" 1 &&
        pass "$name: the copy is the desktop of the new screen" || fail "$name: the copy is not the desktop there"
    "$here/check.py" sprites "playfield-$name.png" "$source_dir/assets" &&
        pass "$name: the icons show on the new screen" || fail "$name: few icons show on the new screen"
    "$here/check.py" controls "$name.png" "$x" "$y" &&
        pass "$name: the button and the labels stand at their places" ||
        fail "$name: the button or a label is not at its place"
    # From the first tick on the new screen, for a few seconds: every icon
    # is in sight but for its short trips past an edge. Those far beyond a
    # new edge, had they walked back, would have stayed out of sight up to
    # 3 s (192 ticks) after the shrink.
    sleep 2
    tail -n +"$((lines + 1))" icons.log | head -n -1 | awk -v w="$w" -v h="$h" '$2 == w && $3 == h' \
        >"icons-$name.log"
    "$here/check.py" icons "icons-$name.log" --max-unseen "$unseen_bound" --screen "${w}x${h}" &&
        pass "$name: the icons are on the new screen" || fail "$name: icons stayed off the new screen"
}

# A build with a sanitizer ticks slower: the same trips past an edge take
# longer there.
unseen_bound=1.5
sanitized "$game" && unseen_bound=$((sanitizer_slowdown * 3 / 2))

sleep 1
step shrink -s 1280x720
step grow -s 2560x1440
step monitor-added --setmonitor '*left' 1280/338x1440/381+0+0 screen ";" \
    --setmonitor right 1280/338x1440/381+1280+0 none
step primary-removed --delmonitor left
kill -0 "$game" 2>/dev/null && escape_ends "$game" "after the screen changes" || fail "the game ended by itself"
grep -v '^QStandardPaths' probe.log
exit $((failures > 0))
