#!/bin/bash
# The real deskhunt binary in the headless Wayland session (run it under
# tests/support/wayland_session.sh), with QT_QPA_PLATFORM=PLATFORM, where
# the screenshot portal gives no picture: none on the session bus, one
# without a Screenshot backend, a backend that answers code 2 (the wlr
# backend cannot write its file), one that leaves the bus without an
# answer (a request that stays open is waited for minutes). Each time the
# playfield shows the button face, full screen; one line on stderr says
# why; a sweep kills icons; Enter ends the program with code 0.
#
#   fallbacks_e2e.sh DESKHUNT SOURCE_DIR PLATFORM [KEEP_DIR]
set -u
deskhunt=$1 source_dir=$2 platform=$3 keep=${4:-}
bare_bus=$source_dir/tests/wayland/bare_bus.conf
. "$source_dir/tests/wayland/lib.sh"
enter_session "$source_dir" || exit 1
mkdir -p no-portals
export QT_QPA_PLATFORM=$platform

# The game on a session bus with nothing on it but a portal that leaves
# a second after the call, never answering.
leaving_portal() {
    "$source_dir/tests/wayland/fake_portal.py" leaving.log vanish 1000 >leaving.out &
    . "$source_dir/tests/support/lib.sh"
    wait_for_ready leaving.out || { echo "the stand-in portal did not start" >&2; exit 1; }
    exec "$deskhunt"
}
export -f leaving_portal
export deskhunt source_dir

# name | how the game is started | what its line says | seconds from its
# call to the stand-in portal (which logs it) until it shows at most, or "-"
# where it shows as soon as it is up
cases=(
    "portal absent|dbus-run-session --config-file=$bare_bus -- $deskhunt|no desktop portal on the session bus|-"
    "backend absent|env XDG_DESKTOP_PORTAL_DIR=$PWD/no-portals dbus-run-session -- $deskhunt|offers no Screenshot for this desktop|-"
    "code 2|$deskhunt|answered that it failed|-"
    "portal leaves|dbus-run-session --config-file=$bare_bus -- bash -c leaving_portal|left the session bus before it answered|10"
)
shows() {  # GAME SECONDS
    [ "$2" = - ] && { wait_for_playfield "$1" "0 0 $w $h"; return; }
    wait_until --while "$1" "$precondition_wait" grep -qs '^call' leaving.log &&
        wait_for_playfield "$1" "0 0 $w $h" "$2"
}
for row in "${cases[@]}"; do
    IFS='|' read -r name command says seconds <<<"$row"
    what="$platform, $name"
    # The wlr backend always writes /tmp/out.png (this session's own /tmp):
    # where a folder stands in its way, its screenshot fails.
    [ "$name" = "code 2" ] && mkdir /tmp/out.png
    rm -f leaving.log
    $command >game.out 2>game.err &
    game=$!
    if shows "$game" "$seconds"; then
        pass "$what: the playfield covers the output"
    else
        fail "$what: the playfield does not cover the output: $(playfield_window)"
    fi
    [ "$name" = "code 2" ] && rmdir /tmp/out.png
    sleep 0.3
    grim start.png
    lines=$(grep -c '^deskhunt:' game.err)
    line=$(grep '^deskhunt:' game.err)
    if [ "$lines" = 1 ] && [[ "$line" == "deskhunt: no desktop copy: "*"$says"* ]]; then
        pass "$what: one line: $line"
    else
        fail "$what: expected one line saying \"$says\", got $lines: $(grep "^deskhunt" game.err)"
    fi
    plain=$("$check" plain start.png)
    awk -v s="$plain" 'BEGIN { exit !(s >= 0.85) }' &&
        pass "$what: the button face behind the sprites ($plain of the output one colour)" ||
        fail "$what: no plain face behind the sprites: only $plain of the output one colour"
    sweep_watched "$w" "$h" 1
    dead=$("$check" find "$source_dir/assets/icon00.gif" shots/*.png)
    [ "$dead" -ge 1 ] && pass "$what: the game plays: up to $dead dead icons in one of $(shots_taken) screenshots" ||
        fail "$what: no dead icon in any of $(shots_taken) screenshots during the sweep"
    key_ends "$game" Return "$what"
    [ -n "$keep" ] && cp start.png "$keep/$platform-${name// /-}.png"
done
exit $((failures > 0))
