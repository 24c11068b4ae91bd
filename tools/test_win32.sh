#!/bin/bash
# The Windows build: cross-compiles the mingw preset into build-mingw, checks
# that deskhunt.exe needs no DLL beyond Windows' own and carries its version
# and manifest, runs the core's and the Win32 front end's tests as Windows
# programs under wine (the window tests again at 144 dpi), makes the zip for
# Windows users and runs the end-to-end checks on what it unpacks to, under
# wine on fresh X servers (at 96, 120 and 144 dpi; under openbox).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
build=$root/build-mingw
failed=()
# The known desktop picture of the end-to-end checks comes from the tree's
# own X tool, of the main build.
desktop_tool=$root/build/tests/desktop_window
. tests/support/lib.sh
need_built test_win32 "$desktop_tool"

step() {
    local name=$1
    shift
    echo "--- $name"
    if "$@"; then echo "--- $name: passed"; else echo "--- $name: FAILED"; failed+=("$name"); fi
}

# A wine prefix of our own, made afresh for every run (wineboot takes ~7 s).
export WINEPREFIX=$(mktemp -d /tmp/deskhunt-wine.XXXXXX)
export WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX" "$tools"' EXIT
tools=$(mktemp -d /tmp/deskhunt-tools.XXXXXX)
wineboot -i >/dev/null 2>&1 || { echo "test_win32: wineboot failed"; exit 1; }

# The game and the test programs; the rest of the tree's tests are for Linux.
targets=(deskhunt game_tests platform_tests win32_tests)
cmake --preset mingw >"$tools/configure.log" 2>&1 || { cat "$tools/configure.log"; exit 1; }
if ! cmake --build "$build" -j"$jobs" --target "${targets[@]}"; then
    echo "test_win32: the Windows build failed"
    exit 1
fi
exe=$build/platform/win32/deskhunt.exe

step "deskhunt.exe imports only Windows' own DLLs" tests/win32/check_imports.sh "$exe"
version=$(sed -n 's/^project(Deskhunt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
step "deskhunt.exe: version resource, manifest, stripped" \
    tests/win32/check_program_file.py "$exe" "$version"

# Each test program runs once under wine (one process is much quicker than
# one wine start per test case); the window tests need a display.
run_gtest() {
    local program=$1
    shift
    tests/support/with_display.sh -- wine "$program" --gtest_brief=1 "$@"
}
# Wine's desktop process outlives a program and stays on the X server it
# started on; each X server of with_display.sh needs the prefix's own
# processes ended first.
end_wine() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    return 0
}
end_wine
step "core tests (game_tests.exe)" run_gtest "$build/tests/game/game_tests.exe"
end_wine
step "wave reader tests (platform_tests.exe)" run_gtest "$build/tests/platform/platform_tests.exe"
end_wine
step "Win32 front-end tests (win32_tests.exe)" run_gtest "$build/tests/win32/win32_tests.exe"
end_wine
# The layout, fonts and pictures again on a 150 % screen.
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    end_wine
}
set_dpi 144
step "Win32 front-end tests at 144 dpi" run_gtest "$build/tests/win32/win32_tests.exe" \
    --gtest_filter='PlayfieldWindow.*:PlayfieldFonts.*:PictureSharing.*'
set_dpi 96

# The download: the zip that cpack makes, unpacked into a scratch folder
# as a user would; the end-to-end checks run the program found there.
unpacked=$tools/unpacked
check_zip() {
    local zip=$build/deskhunt-$version-win64.zip
    rm -f "$zip"
    (cd "$build" && cpack >"$tools/cpack.log" 2>&1) || { cat "$tools/cpack.log"; return 1; }
    [ -f "$zip" ] || { echo "no $zip"; return 1; }
    mkdir -p "$unpacked" && unzip -q -o "$zip" -d "$unpacked" || return 1
    local listed expected
    listed=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
    expected="./deskhunt-$version-win64/Glass3.wav ./deskhunt-$version-win64/LICENSE.txt ./deskhunt-$version-win64/README.txt ./deskhunt-$version-win64/deskhunt.exe "
    echo "  $listed"
    [ "$listed" = "$expected" ] || { echo "expected $expected"; return 1; }
    local folder=$unpacked/deskhunt-$version-win64
    cmp -s "$folder/deskhunt.exe" "$exe" && cmp -s "$folder/Glass3.wav" Glass3.wav &&
        grep -q 'MIT License' "$folder/LICENSE.txt" && grep -q 'Escape' "$folder/README.txt"
}
step "deskhunt-$version-win64.zip holds the program, sound, licence and read-me" check_zip
folder=$unpacked/deskhunt-$version-win64

if [ -f "$folder/deskhunt.exe" ]; then
    step "end to end under wine, from the unpacked zip" tests/support/with_display.sh -- \
        tests/win32/end_to_end.py --folder "$folder" --assets assets \
        --desktop-tool "$desktop_tool" --shots "$build/screenshots" --dpi 120 --dpi 144
    end_wine
    # A window manager gives the keyboard only to windows it thinks should
    # have it; the playfield must be one at start.
    step "Escape right after start under openbox" tests/support/with_display.sh --wm openbox -- \
        tests/win32/end_to_end.py --folder "$folder" --assets assets \
        --desktop-tool "$desktop_tool" --escape-at-start
    end_wine
else
    failed+=("end to end: no unpacked program")
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "test_win32: failed: ${failed[*]}"
    exit 1
fi
echo "test_win32: all passed"
