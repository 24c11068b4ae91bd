#!/bin/bash
# deskhunt on the X11 desktops people run: each window manager with its panel
# or task bar, with and without a compositor, on two monitors, and with the
# wallpaper setters of minimal desktops (hsetroot, xwallpaper, ImageMagick's
# display -window root, feh), whose picture is the root window's background. Every
# environment gets an X server, session bus and home of its own, so they run
# side by side. Uses the game of build/, which ./test.sh builds first;
# screenshots and logs of each environment go to build-desktops/NAME/.
#
#   tools/test_desktops.sh [ENVIRONMENT...]     all of them if none is named
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$source_dir/build
results=$source_dir/build-desktops
deskhunt=$build/platform/qt/deskhunt
desktop_tool=$build/tests/desktop_window

. tests/support/lib.sh
need_built test_desktops "$deskhunt" "$desktop_tool"

# name and screen
environments=(
    "none 1280x720x24"
    "openbox 1280x720x24"
    "openbox-tint2-picom 1280x720x24"
    "openbox-two-monitors 2560x720x24"
    "xfce 1280x720x24"
    "xfce-compositor 1280x720x24"
    "xfce-two-monitors 2560x720x24"
    "kwin-lxqt-panel 1280x720x24"
    "kwin-nocompose-tint2 1280x720x24"
    "mutter-tint2 1280x720x24"
    "icewm-taskbar 1280x720x24"
    "fluxbox-toolbar 1280x720x24"
    "i3 1280x720x24"
    "i3bar 1280x720x24"
    "hsetroot 1280x720x24"
    "openbox-hsetroot 1280x720x24"
    "openbox-xwallpaper 1280x720x24"
    "openbox-display 1280x720x24"
    "openbox-feh 1280x720x24"
)
if [ $# -gt 0 ]; then
    chosen=()
    for row in "${environments[@]}"; do
        for name in "$@"; do [ "${row%% *}" = "$name" ] && chosen+=("$row"); done
    done
    environments=("${chosen[@]}")
fi

run_one() {
    local name=$1 screen=$2
    rm -rf "${results:?}/$name"
    mkdir -p "$results/$name"
    # Bounds a hung environment; its waits for what it starts come first.
    timeout 300 "$source_dir/tests/support/with_display.sh" --screen "$screen" -- \
        "$source_dir/tests/desktops/desktop.sh" "$name" "$deskhunt" "$desktop_tool" \
        "$source_dir" "$results/$name" >"$results/$name/output.txt" 2>&1
    echo $? >"$results/$name/status"
}

# Five at a time: each runs an X server, a window manager, often a panel and
# a compositor beside the game.
parallel=5
running=0
for row in "${environments[@]}"; do
    read -r name screen <<<"$row"
    run_one "$name" "$screen" &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

failed=()
for row in "${environments[@]}"; do
    name=${row%% *}
    echo "--- $name"
    cat "$results/$name/output.txt"
    [ "$(cat "$results/$name/status" 2>/dev/null)" = 0 ] || failed+=("$name")
done
echo
printf '%-22s %s\n' environment result
for row in "${environments[@]}"; do
    name=${row%% *}
    printf '%-22s %s\n' "$name" "$(grep '^result:' "$results/$name/output.txt" | cut -d' ' -f2-)"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "test_desktops: failed: ${failed[*]}"
    exit 1
fi
echo "test_desktops: all passed"
