#!/bin/bash
# Runs the benchmark once in its short form, to prove it works; its figures
# are not judged.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(bench/run.sh --short)
echo "$out"
for row in deskhunt xpenguins xsnow floor x11floor; do
    grep -q "| 1920x1080 | $row " <<<"$out" || { echo "test_bench: no figures for $row"; exit 1; }
done
# These draw at every tick, so the X server works for them.
for row in deskhunt xpenguins x11floor; do
    awk -v row="$row" -F'|' '$2 ~ /1920x1080/ && $3 ~ " " row " " { found = 1; ok = ($5 + 0 > 0) }
        END { exit !(found && ok) }' <<<"$out" || { echo "test_bench: no X server figure for $row"; exit 1; }
done
grep -qE '^\| 1920x1080 \| +[0-9.]+ \|' <<<"$out" || { echo "test_bench: no tick figures"; exit 1; }
# Both Qt platforms under sway and under KWin (--short leaves GNOME Shell
# out), each with the compositor's share, and their ticks.
for session in sway kwin; do
    for platform in wayland xcb; do
        awk -v s="$session" -v p="$platform" -F'|' '$2 ~ " " s " " && $3 ~ /1920x1080/ && $4 ~ " " p " " &&
            NF == 13 { found = 1; ok = ($6 + 0 > 0) } END { exit !(found && ok) }' <<<"$out" ||
            { echo "test_bench: no $session figures for $platform"; exit 1; }
        awk -v s="$session" -v p="$platform" -F'|' '$2 ~ " " s " " && $3 ~ /1920x1080/ && $4 ~ " " p " " &&
            NF == 8 { found = 1; ok = ($5 + 0 > 0) } END { exit !(found && ok) }' <<<"$out" ||
            { echo "test_bench: no $session tick figures for $platform"; exit 1; }
    done
done
grep -q BM_GameTick_median <<<"$out"
