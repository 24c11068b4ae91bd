#!/bin/bash
# The playfield in a headless KDE Plasma session (tests/support/
# kde_session.sh: KWin with KDE's screenshot portal), once with Qt's Wayland
# platform and once with X11 on Xwayland: the copy, no frozen pointer in it,
# the line for a missing Pictures folder, no file left behind
# (tests/wayland/kde_e2e.sh). DESKHUNT_KDE_KEEP=DIR keeps the screenshots.
# Uses the binaries in build/, which ./test.sh builds first. Needs
# root, to make the session's user. Skipped, with one line saying why, under
# KWin 6 on a machine without a DRM render node (Debian 13 here).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
game=$build/platform/qt/deskhunt
pointer=$build/tests/wayland/virtual_pointer
desktop=$build/tests/desktop_window
. "$root/tests/support/session_common.sh"
# Where the session cannot give KDE's screenshots (KWin 6 without a DRM
# render node) there is nothing to check: one line says why.
if why=$(kde_no_screenshots); then
    echo "test_kde: skipped: $why"
    exit 0
fi
need_built test_kde "$game" "$pointer" "$desktop"
grep -q org_kde_kwin_fake_input "$pointer" ||
    { echo "test_kde: $pointer was built without KWin's fake input"; exit 1; }

# The session runs as another user with a /tmp of its own: what it reads
# is staged where every user can read it, outside /tmp.
work=$(mktemp -d /var/tmp/deskhunt-kde-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$root/tests/support/wayland_stage.sh" "$root" "$work/tree" "$game" "$pointer" "$desktop" || exit 1
root=$work/tree
game=$root/build/platform/qt/deskhunt
pointer=$root/build/tests/wayland/virtual_pointer
desktop=$root/build/tests/desktop_window
"$root/tests/wayland/background.py" 1280 720 "$work/background.ppm" || exit 1
chmod 644 "$work/background.ppm"
keep=
if [ -n "${DESKHUNT_KDE_KEEP:-}" ]; then
    keep=$work/keep
    mkdir -m 777 "$keep"
fi

failed=0
for platform in wayland xcb; do
    echo "--- $platform"
    "$root/tests/support/kde_session.sh" --pointer-tool "$pointer" --desktop-tool "$desktop" \
        --background "$work/background.ppm" -- "$root/tests/wayland/kde_e2e.sh" "$game" "$root" "$platform" $keep ||
        failed=1
done
[ -n "$keep" ] && cp "$keep"/*.png "$DESKHUNT_KDE_KEEP"/ 2>/dev/null
exit $failed
