#!/bin/bash
# Fails unless every DLL that the given Windows program imports is one that
# Windows itself ships: the program must run from a folder with nothing but
# itself and Glass3.wav. Prints the imports.
set -euo pipefail
exe=$1
allowed='^(kernel32|user32|gdi32|gdiplus|shlwapi|winmm|msimg32|ole32|oleaut32|advapi32|shell32|comctl32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports found in $exe"; exit 1; }
status=0
for dll in $imports; do
    lower=$(echo "$dll" | tr 'A-Z' 'a-z')
    if [[ $lower =~ $allowed ]]; then
        echo "  $dll"
    else
        echo "  $dll   <- not part of Windows"
        status=1
    fi
done
exit $status
