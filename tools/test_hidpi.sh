#!/bin/bash
# The playfield at an output scale, as laptop users run it: headless sway at
# scales 2 and 1.5, KWin at 1.5 and GNOME Shell at 2 and 1.5 (mutter's
# fractional scale, an experimental feature of its), each on an output of
# 1920 x 1080 device pixels, once with Qt's Wayland platform and once with
# X11 on XWayland (tests/wayland/hidpi_e2e.sh).
# DESKHUNT_HIDPI_KEEP=DIR keeps the screenshots.
# Uses the binaries in build/, which ./test.sh builds first. Needs root, or
# a user sway accepts (see tests/support/wayland_session.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
game=$build/platform/qt/deskhunt
pointer=$build/tests/wayland/virtual_pointer
desktop=$build/tests/desktop_window
. "$root/tests/support/lib.sh"
need_built test_hidpi "$game" "$pointer" "$desktop"
grep -q org_kde_kwin_fake_input "$pointer" ||
    { echo "test_hidpi: $pointer was built without KWin's fake input"; exit 1; }

work=$(mktemp -d /var/tmp/deskhunt-hidpi-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$root/tests/support/wayland_stage.sh" "$root" "$work/tree" "$game" "$pointer" "$desktop" || exit 1
root=$work/tree build=$root/build
game=$build/platform/qt/deskhunt pointer=$build/tests/wayland/virtual_pointer desktop=$build/tests/desktop_window
"$root/tests/wayland/background.py" 1920 1080 "$work/background.png" || exit 1
# KWin's desktop is an X window, in XWayland's (logical) pixels at 1.5.
"$root/tests/wayland/background.py" 1280 720 "$work/background.ppm" || exit 1
chmod 644 "$work/background.png" "$work/background.ppm"
keep=
if [ -n "${DESKHUNT_HIDPI_KEEP:-}" ]; then
    keep=$work/keep
    mkdir -m 777 "$keep"
fi

failed=0
# The cases side by side, each in a session of its own, its output in a
# file of its own, shown in order once all have ended.
pids=()
logs=()
# case_in NAME SESSION ARGS...: the test on PLATFORM ($platform) in that session,
# started in the background, its output in $work/NAME-PLATFORM.log.
# At most one case a core at once: ten sessions on two cores starve the
# sweeps of the slowest (GNOME's, on xcb at 1.5) until no kill lands.
at_once=$(nproc 2>/dev/null || echo 2)
case_in() {
    local log=$work/$1-$platform.log session=$2
    shift 2
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do sleep 1; done
    "$root/tests/support/$session" "$@" -- "$root/tests/wayland/hidpi_e2e.sh" "$game" "$root" "$platform" $keep \
        >"$log" 2>&1 &
    pids+=($!)
    logs+=("$log")
}
for platform in wayland xcb; do
    for scale in 2 1.5; do
        case_in "sway-$scale" wayland_session.sh --pointer-tool "$pointer" --size 1920x1080 --scale "$scale" \
            --background "$work/background.png"
        case_in "gnome-$scale" gnome_session.sh --size 1920x1080 --scale "$scale" --background "$work/background.png"
    done
    case_in kwin-1.5 kde_session.sh --pointer-tool "$pointer" --desktop-tool "$desktop" --size 1280x720 \
        --scale 1.5 --background "$work/background.ppm"
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    name=$(basename "${logs[$i]}" .log)
    echo "--- ${name%%-*}, ${name#*-}"
    cat "${logs[$i]}"
done
[ -n "$keep" ] && cp "$keep"/*.png "$DESKHUNT_HIDPI_KEEP"/ 2>/dev/null
exit $failed
