#!/bin/bash
# The playfield in a headless Wayland session (sway), once with Qt's Wayland
# platform and once with X11 on XWayland: full screen over another window,
# the desktop copy through the screenshot portal, both sights and the
# button's pointer, kills, the keys, and the fallback to the button face
# when the portal gives nothing, the window hidden and shown again (a new
# surface on Wayland), a second game started while one plays, and Qt's
# scale factor of 2. DESKHUNT_WAYLAND_KEEP=DIR keeps the
# screenshots.
# Uses the binaries in build/, which ./test.sh builds first. Needs
# root, or a user sway accepts (see tests/support/wayland_session.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
game=$build/platform/qt/deskhunt
probe=$build/tests/robustness/deskhunt_probe
pointer=$build/tests/wayland/virtual_pointer
. "$root/tests/support/lib.sh"
need_built test_wayland "$game" "$probe" "$pointer"

# The session runs as another user with a /tmp of its own: what it reads
# is staged where every user can read it, outside /tmp.
work=$(mktemp -d /var/tmp/deskhunt-wayland-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$root/tests/support/wayland_stage.sh" "$root" "$work/tree" "$game" "$probe" "$pointer" || exit 1
root=$work/tree build=$root/build
game=$build/platform/qt/deskhunt probe=$build/tests/robustness/deskhunt_probe
pointer=$build/tests/wayland/virtual_pointer
"$root/tests/wayland/background.py" 1280 720 "$work/background.png" || exit 1
chmod 644 "$work/background.png"
keep=
if [ -n "${DESKHUNT_WAYLAND_KEEP:-}" ]; then
    keep=$work/keep
    mkdir -m 777 "$keep"
fi

failed=0
session() {
    "$root/tests/support/wayland_session.sh" --pointer-tool "$pointer" \
        --background "$work/background.png" -- "$@"
}
for platform in wayland xcb; do
    echo "--- $platform: playing"
    session "$root/tests/wayland/playfield_e2e.sh" "$game" "$root" "$platform" \
        "$work/background.png" $keep || failed=1
    echo "--- $platform: the small sight"
    session "$root/tests/wayland/sights_e2e.sh" "$probe" "$root" "$platform" $keep || failed=1
    echo "--- $platform: hidden and shown again"
    session "$root/tests/wayland/resurface_e2e.sh" "$probe" "$root" "$platform" $keep || failed=1
    echo "--- $platform: without a desktop copy"
    session "$root/tests/wayland/fallbacks_e2e.sh" "$game" "$root" "$platform" $keep || failed=1
    echo "--- $platform: a second game at once"
    session "$root/tests/wayland/one_game_e2e.sh" "$game" "$root" "$platform" || failed=1
    echo "--- $platform: at a scale factor of 2"
    session "$root/tests/wayland/scaled_e2e.sh" "$game" "$root" "$platform" $keep || failed=1
done
[ -n "$keep" ] && cp "$keep"/*-*.png "$DESKHUNT_WAYLAND_KEEP"/ 2>/dev/null
exit $failed
