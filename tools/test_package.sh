#!/bin/bash
# The Linux package, made with the README's commands: a release build of the
# Qt front end into build-pkg, `cpack -G DEB`; then lintian, which must find
# nothing above "info" (no error, no warning), and the smoke test of the
# .deb on a fresh X server (tests/linux/package_smoke.sh).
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
status=0
echo "lintian:"
lintian --fail-on error,warning --display-info "$deb" || { echo "FAIL lintian found errors or warnings"; status=1; }
tests/support/with_display.sh -- tests/linux/package_smoke.sh "$PWD/$deb" || status=1
exit $status
