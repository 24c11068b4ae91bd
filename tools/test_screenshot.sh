#!/bin/bash
# The README shows the game: it names docs/screenshot.png as a picture near
# its top, the file is a PNG of 1280 x 720, and tools/make_screenshot.sh
# makes such a picture again from the real program (into a scratch folder;
# it fails unless a frame shows the score and a dead icon falling).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/deskhunt-screenshot-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

line=$(grep -n '^!\[[^]]*' "$root/README.md" | head -1 | cut -d: -f1)
shown=$(awk -v from="$line" 'NR >= from && NR < from + 5' "$root/README.md" | tr '\n' ' ' |
    grep -o '](docs/screenshot\.png)')
[ -n "$line" ] && [ "$line" -le 20 ] && [ -n "$shown" ] &&
    pass "the README shows docs/screenshot.png at line $line" ||
    fail "the README's first picture is not docs/screenshot.png within its first 20 lines"
file "$root/docs/screenshot.png" | grep -q 'PNG image data, 1280 x 720' &&
    pass "docs/screenshot.png is a PNG of 1280 x 720" || fail "docs/screenshot.png: $(file "$root/docs/screenshot.png")"

# ./test.sh has built the game and the desktop tool in build/ already.
build=()
[ -x "$root/build/tests/desktop_window" ] && build=(--build "$root/build")
if "$root/tools/make_screenshot.sh" "${build[@]}" "$scratch/screenshot.png"; then
    file "$scratch/screenshot.png" | grep -q 'PNG image data, 1280 x 720' &&
        pass "make_screenshot.sh made a screenshot of the game in play" ||
        fail "make_screenshot.sh wrote no PNG of 1280 x 720"
else
    fail "make_screenshot.sh failed"
fi

echo "$failures failed"
[ "$failures" = 0 ]
