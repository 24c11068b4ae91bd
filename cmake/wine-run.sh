#!/bin/sh
# Runs a Windows program under wine for CMake and CTest. Without a WINEPREFIX
# of the caller's, a prefix of its own in the temporary folder (made on first
# use) keeps the user's own ~/.wine untouched.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/deskhunt-wine-$(id -u)}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
fi
exec wine "$@"
