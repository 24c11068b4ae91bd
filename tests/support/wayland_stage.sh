#!/bin/bash
# Copies what a headless Wayland session (tests/support/wayland_session.sh)
# runs into DEST, a folder every user can read: the session runs as a user
# of its own, with a /tmp of its own, so the source tree may be neither
# readable to it (a clone under /root) nor visible (a clone under /tmp).
#
#   tests/support/wayland_stage.sh SOURCE_DIR DEST FILE...
#
# DEST gets SOURCE_DIR's tests/, bench/, assets/ and Glass3.wav, and each FILE (a
# path inside SOURCE_DIR, such as a built program) at the same place under
# DEST. Prints nothing; exits non-zero when a copy fails.
set -euo pipefail
source_dir=$1 dest=$2
shift 2
mkdir -p "$dest"
cp -r "$source_dir/tests" "$source_dir/bench" "$source_dir/assets" "$dest/"
cp "$source_dir/Glass3.wav" "$dest/"
for file in "$@"; do
    rel=${file#"$source_dir"/}
    [ "$rel" != "$file" ] || { echo "wayland_stage: $file is not inside $source_dir" >&2; exit 1; }
    mkdir -p "$dest/$(dirname "$rel")"
    cp "$file" "$dest/$rel"
done
chmod -R a+rX "$dest"
