#!/bin/bash
# Installs what building and running need (tools/packages-run.txt, nothing
# of the tests'), builds the game and starts it from this folder, where it
# finds Glass3.wav.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target deskhunt
exec ./build/platform/qt/deskhunt
