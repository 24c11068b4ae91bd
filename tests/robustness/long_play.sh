#!/bin/bash
# Long play: the game under a pointer storm (some thousand moves a second
# over the icons, with Glass3.wav in the current directory) for a while.
# Passes if it never crashes or stands still, its resident memory grows by
# at most 2 MB after the first 5 s, every icon keeps being killed and reborn
# and none stays out of sight for more than a few seconds, and Escape still
# ends it within a second.
#
#   tests/robustness/long_play.sh [--seconds N | --minutes N] [--build DIR]
#
# DIR is a build directory (default: build); the run uses its deskhunt_probe,
# the game exactly as deskhunt runs it, which also writes IconTable to a file
# so that the icons can be followed. It starts its own X server and sound
# server unless already run under tests/support/with_display.sh.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
seconds=60
build=$source_dir/build
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --minutes) seconds=$(( $2 * 60 )); shift 2 ;;
        --build) build=$(cd "$2" && pwd); shift 2 ;;
        *) echo "usage: $0 [--seconds N | --minutes N] [--build DIR]" >&2; exit 2 ;;
    esac
done
probe=$build/tests/robustness/deskhunt_probe
if [ -z "${DESKHUNT_TEST_DIR:-}" ]; then
    exec "$source_dir/tests/support/with_display.sh" \
        --desktop-tool "$build/tests/desktop_window" --desktop --pattern -- \
        "$0" --seconds "$seconds" --build "$build"
fi
. "$here/lib.sh"
cd "$DESKHUNT_TEST_DIR" || exit 1
cp "$source_dir/Glass3.wav" .
read -r w h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')

"$probe" icons.log 2>probe.log &
game=$!
wait_for_playfield "$game" || { fail "the playfield never showed"; exit 1; }
storm "$w" "$h" &
stormer=$!
start=$(date +%s)
baseline=
peak=0
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
    sleep 1
    rss=$(rss_kb "$game")
    [ -z "$rss" ] && break
    elapsed=$(( $(date +%s) - start ))
    if [ -z "$baseline" ] && [ "$elapsed" -ge 5 ]; then baseline=$rss; fi
    [ -n "$baseline" ] && [ "$rss" -gt "$peak" ] && peak=$rss
done
kill "$stormer"; wait "$stormer" 2>/dev/null
if kill -0 "$game" 2>/dev/null; then
    pass "still running after ${seconds} s of pointer storm"
    growth=$(( peak - baseline ))
    echo "resident memory at 5 s: ${baseline} kB, highest after: ${peak} kB"
    [ "$growth" -le 2048 ] && pass "memory grew by ${growth} kB after the first 5 s" ||
        fail "memory grew by ${growth} kB after the first 5 s"
    escape_ends "$game" "after ${seconds} s of play"
else
    wait "$game"
    fail "the game ended by itself with status $? after $(( $(date +%s) - start )) s"
fi
"$here/check.py" icons icons.log --min-kills $(( seconds / 10 )) --max-kill-gap 30 \
    --max-unseen 3 --max-stall 1 || fail "the icons were not killed and reborn as they should"
[ -n "${DESKHUNT_ROBUSTNESS_KEEP:-}" ] && cp icons.log "$DESKHUNT_ROBUSTNESS_KEEP/"
grep -v 'XDG_RUNTIME_DIR' probe.log >noise.log
[ -s noise.log ] && { echo "--- the game's output:"; cat noise.log; }
exit $((failures > 0))
