#!/bin/bash
# The Linux package: a release build of the Qt front end into build-pkg,
# `cmake --install` and `cpack -G DEB`, then the smoke test of the .deb on
# a fresh X server (tests/linux/package_smoke.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=build-pkg
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
    >/dev/null || exit 1
cmake --build $build -j"$jobs" || exit 1
rm -f $build/deskhunt_*.deb
(cd $build && cpack -G DEB) || exit 1
deb=$(ls $build/deskhunt_*.deb | head -1)
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Depends
tests/support/with_display.sh -- tests/linux/package_smoke.sh "$PWD/$deb"
