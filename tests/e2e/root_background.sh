#!/bin/bash
# The desktop copy where the X server's grab of the screen brings one
# colour but a wallpaper setter has published the root window's background
# picture (tests/support/root_pixmap.py MODE sets it up):
#   unpainted  the copy shows the picture, as the screen does once the
#              playfield is gone and the root is exposed, and one line says so;
#   freed      the published pixmap is gone: the copy is the black screen,
#              with no line and no X error;
#   bitmap     a picture of another depth: the copy is the black screen, and
#              one line says why the picture was not used.
# Run under tests/support/with_display.sh.
#
#   root_background.sh MODE DESKHUNT SOURCE_DIR
set -u
mode=$1
deskhunt=$2
source_dir=$3
. "$source_dir/tests/support/lib.sh"
check=$source_dir/tests/e2e/screen_check.py
cd "${DESKHUNT_TEST_DIR:?run under with_display.sh}" || exit 1
cp "$source_dir/Glass3.wav" .

"$source_dir/tests/support/root_pixmap.py" "$mode" || { fail "root_pixmap.py $mode failed"; exit 1; }
import -window root before.png
"$deskhunt" 2>deskhunt.log &
game=$!
wait_for_playfield "$game" || { fail "the playfield never showed"; kill "$game"; exit 1; }
sleep 0.3
import -window root during.png
escape_ends "$game" "the game"
# The root is exposed where the playfield was, and repainted from its
# background.
sleep 0.5
import -window root after.png

# at_least SHARE WHAT A.png B.png: at least SHARE of the pixels the same
# (the labels and icons take some 6 % of the playfield).
at_least() {
    local share
    share=$("$check" same "$3" "$4")
    awk -v s="$share" -v m="$1" 'BEGIN { exit !(s >= m) }' && pass "$2: $share of the pixels the same" ||
        fail "$2: only $share of the pixels the same"
}
lines() { grep -c "^deskhunt: the screen grab was all one colour" deskhunt.log; }
grep -q "XCB error" deskhunt.log && fail "X errors: $(grep -m1 'XCB error' deskhunt.log)"

case "$mode" in
    unpainted)
        at_least 0.90 "the copy shows the root's background picture, as the screen does after the game" \
            during.png after.png
        share=$("$check" same before.png during.png)
        awk -v s="$share" 'BEGIN { exit !(s < 0.5) }' && pass "the copy is not the black grab ($share the same)" ||
            fail "the copy is the black grab ($share the same)"
        line="deskhunt: the screen grab was all one colour (#000000): the desktop copy shows the root window's background picture where no window lies"
        [ "$(lines)" = 1 ] && grep -qxF "$line" deskhunt.log && pass "one line says so" ||
            { fail "not the one line \"$line\":"; cat deskhunt.log; } ;;
    freed)
        at_least 0.90 "the copy is the screen" before.png during.png
        [ "$(lines)" = 0 ] && pass "no line about the grab" || { fail "a line about the grab:"; cat deskhunt.log; } ;;
    bitmap)
        at_least 0.90 "the copy is the screen" before.png during.png
        [ "$(lines)" = 1 ] && grep -q "background picture has pixels of depth 1" deskhunt.log &&
            pass "one line says why the picture was not used" ||
            { fail "no line saying why the picture was not used:"; cat deskhunt.log; } ;;
esac
echo "root_background $mode: $passes passed, $failures failed"
exit $((failures > 0))
