#!/bin/bash
# The playfield in a headless GNOME Shell session (tests/support/
# gnome_session.sh), once with Qt's Wayland platform and once with X11 on
# Xwayland, as a user meets it: GNOME's screenshot dialog at the first start,
# answered Allow after 15 s and Deny, the copy, no frozen pointer, the line
# that undoes a Deny, no file left behind (tests/wayland/gnome_e2e.sh).
# DESKHUNT_GNOME_KEEP=DIR keeps the screenshots.
# Uses the binary in build/, which ./test.sh builds first. Needs root, to
# make the session's user.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
game=$build/platform/qt/deskhunt
. "$root/tests/support/lib.sh"
need_built test_gnome "$game"

# The session runs as another user with a /tmp of its own: what it reads
# is staged where every user can read it, outside /tmp.
work=$(mktemp -d /var/tmp/deskhunt-gnome-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$root/tests/support/wayland_stage.sh" "$root" "$work/tree" "$game" || exit 1
root=$work/tree
game=$root/build/platform/qt/deskhunt
"$root/tests/wayland/background.py" 1280 720 "$work/background.png" || exit 1
chmod 644 "$work/background.png"
keep=
if [ -n "${DESKHUNT_GNOME_KEEP:-}" ]; then
    keep=$work/keep
    mkdir -m 777 "$keep"
fi

failed=0
for platform in wayland xcb; do
    echo "--- $platform"
    "$root/tests/support/gnome_session.sh" --background "$work/background.png" -- \
        "$root/tests/wayland/gnome_e2e.sh" "$game" "$root" "$platform" $keep || failed=1
done
[ -n "$keep" ] && cp "$keep"/*.png "$DESKHUNT_GNOME_KEEP"/ 2>/dev/null
exit $failed
