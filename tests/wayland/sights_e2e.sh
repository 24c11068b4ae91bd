#!/bin/bash
# The small sight over an icon, in the headless Wayland session (run it
# under tests/support/wayland_session.sh), with QT_QPA_PLATFORM=PLATFORM.
# The probe (the game as deskhunt runs it, writing IconTable) tells where
# the icons are: the pointer is put still on the path of a living one, a
# few ticks ahead of it, and the compositor's screenshots must show the
# small sight there while the icon passes beneath. An icon may turn on the
# way, so a few icons are tried.
#
#   sights_e2e.sh PROBE SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
probe=$1 source_dir=$2 platform=$3 keep=${4:-}
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
what="$platform"
cursors=(large="$source_dir/assets/sight_large.cur" small="$source_dir/assets/sight_small.cur")

QT_QPA_PLATFORM=$platform "$probe" icons.log >probe.out 2>probe.err &
game=$!
wait_for_playfield "$game" "0 0 $w $h" || fail "$what: the playfield never showed"
seen=
for attempt in $(seq 20); do
    # Right after the probe wrote a line, so that it is fresh.
    size=$(stat -c %s icons.log)
    for _ in $(seq 100); do
        [ "$(stat -c %s icons.log)" != "$size" ] && break
        sleep 0.005
    done
    target=$("$check" aim icons.log 6)
    [ -n "$target" ] || continue
    pointer "move $target"
    rm -rf shots
    mkdir shots
    for n in $(seq 12); do grim "shots/$n.png"; done
    for shot in shots/*.png; do
        # shellcheck disable=SC2086
        if [ "$("$check" cursor - "$shot" $target "${cursors[@]}")" = small ]; then
            seen="$shot, try $attempt"
            [ -n "$keep" ] && cp "$shot" "$keep/$platform-small-sight.png"
            break 2
        fi
    done
done
[ -n "$seen" ] && pass "$what: the small sight over an icon ($seen)" ||
    fail "$what: the small sight never showed on an icon's path"
key_ends "$game" Escape "$what"
exit $((failures > 0))
