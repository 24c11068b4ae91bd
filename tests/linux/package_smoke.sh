#!/bin/bash
# Smoke test of the Linux package: unpacks the .deb into a scratch root,
# checks what it holds (the binary where Debian keeps games, stripped and
# answering --version with the package's version, Glass3.wav, the icons at
# 16, 32 and 48 px, a valid desktop entry and valid AppStream metainfo
# naming the MIT licence, the licence as the copyright file, the manual page
# and the changelog, the dependencies worked out, the description as lines
# of text), then starts the installed game the way a desktop does: the
# desktop entry's Exec in its Path. The game must show its window, run from
# the folder that holds Glass3.wav, and end with exit code 0 on Escape.
#
#   tests/linux/package_smoke.sh PACKAGE.deb      (under with_display.sh)
set -uo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d /tmp/deskhunt-root.XXXXXX)
trap 'rm -rf "$root"' EXIT
. "$here/../support/lib.sh"
check() {  # NAME COMMAND...: passes if COMMAND does
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

dpkg-deb -x "$deb" "$root" || { fail "cannot unpack $deb"; echo "0 passed, 1 failed"; exit 1; }
share=$root/usr/share
entry=$(ls "$share"/applications/*.desktop 2>/dev/null | head -1)
metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null | head -1)

program=$root/usr/games/deskhunt
version=$(dpkg-deb -f "$deb" Version)
check "the binary is installed in /usr/games" test -x "$program"
check "the binary is stripped" bash -c "file '$program' | grep -q ', stripped'"
check "the installed binary answers --version with the package's version" \
    test "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" = "deskhunt $version"
check "Glass3.wav is installed" test -s "$share/deskhunt/Glass3.wav"
for size in 16 32 48; do
    icon=$share/icons/hicolor/${size}x${size}/apps/deskhunt.png
    check "the ${size} px theme icon is a ${size} x ${size} PNG" \
        bash -c "file '$icon' | grep -q 'PNG image data, $size x $size'"
done
check "the desktop entry is valid" desktop-file-validate "$entry"
check "the metainfo is valid for appstreamcli" appstreamcli validate --no-net "$metainfo"
check "the metainfo names the MIT licence" grep -q '<project_license>MIT</project_license>' "$metainfo"
check "the licence is installed as the package's copyright file" \
    cmp -s "$share/doc/deskhunt/copyright" "$here/../../LICENSE"
man_page=$share/man/man6/deskhunt.6.gz
man --warnings -l "$man_page" >"$root/man.txt" 2>"$root/man.err"
check "the manual page renders with no warning" test -s "$root/man.txt" -a ! -s "$root/man.err"
for named in --help --version Escape Glass3.wav xdg-desktop-portal 'EXIT STATUS'; do
    check "the manual page names $named" grep -q -- "$named" "$root/man.txt"
done
check "the changelog's newest entry is the package's version" \
    test "$(zcat "$share/doc/deskhunt/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version"
dpkg-deb -f "$deb" Description >"$root/description.txt"
check "the description is lines of text under 80 characters" \
    awk 'length > 79 || /^ *;/ { bad = 1 } END { exit bad }' "$root/description.txt"
depends=$(dpkg-deb -f "$deb" Depends)
check "the dependencies are worked out (Qt, libc)" \
    bash -c "grep -q 'libqt6widgets6' <<<'$depends' && grep -q 'libc6' <<<'$depends'"

key() { sed -n "s/^$1=//p" "$entry" | head -1; }
exec_line=$(key Exec)
path=$(key Path)
check "the desktop entry's working directory holds Glass3.wav" test -s "$root$path/Glass3.wav"

# Start it as the desktop would, with the scratch root standing in for /.
command=$root${exec_line%% *}
(cd "$root$path" && exec "$command") >"$root/game.log" 2>&1 &
pid=$!
check "the installed game shows its playfield" wait_for_playfield $pid
check "it runs in the folder that holds Glass3.wav" \
    test "$(readlink /proc/$pid/cwd)" = "$(readlink -f "$root$path")"
key_ends $pid Escape "the installed game" 10000
[ $failures -gt 0 ] && cat "$root/game.log"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
