#!/bin/bash
# The project on Debian 13 ("trixie": Qt 6.8, GCC 14, sway 1.10, GNOME Shell
# 48), in a chroot made by debootstrap from the Debian archive this machine
# already uses: a clean copy of the working tree is built there, then
# `ctest -L unit`, `ctest -L gui` and the sway and GNOME stages
# (tools/test_wayland.sh, tools/test_gnome.sh) run inside. Fails if anything
# inside fails, or if the package lists name a package trixie lacks. The
# logs go to logs/trixie/, one per step; this stage's own output sums them up.
#
#   tools/test_trixie.sh                     the stage
#   tools/test_trixie.sh --shell [COMMAND]   a shell (or COMMAND) inside, in a
#                                            fresh copy of the tree
#
# The chroot is kept between runs in DESKHUNT_TRIXIE_CACHE
# (/var/cache/deskhunt-trixie), under a key made of the package lists, the
# installer and this script's recipe version, and made anew (debootstrap and
# both lists: about 3 minutes and 4.3 GB) when one of them changes; the old
# one then goes once no run uses it. DESKHUNT_TRIXIE_KEEP=1 keeps the run's
# copy of the tree (with its build) until the next run. Needs root.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
suite=trixie
# Raise when the way the chroot is made changes, so that it is made again.
recipe=1
cache=${DESKHUNT_TRIXIE_CACHE:-/var/cache/deskhunt-trixie}
logs=$root/logs/trixie
jobs=$(nproc 2>/dev/null || echo 2)
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# Leaves the mount namespace's chroot: every mount under it, newest first.
# The namespace is private, so nothing of this is seen outside, and the
# kernel drops the mounts anyway when the namespace's last process ends.
unmount_all() {
    local tree=$1
    awk -v t="$tree" '$5 == t || index($5, t "/") == 1 {print $5}' /proc/self/mountinfo |
        sort -r | while read -r point; do umount -l "$point" 2>/dev/null; done
}

# Inside a mount namespace of its own (see below): mounts what programs in
# the chroot need, with the folder VAR_TMP (unless "-") as its /var/tmp,
# then runs "$@" there with a clean environment, from DIR.
if [ "${1:-}" = --in-namespace ]; then
    tree=$2 var_tmp=$3 dir=$4
    shift 4
    trap 'unmount_all "$tree"' EXIT
    # The chroot's root a mount point of its own: unshare inside (the
    # session scripts') needs one to make its mounts private.
    mount --bind "$tree" "$tree" &&
        mount -t proc proc "$tree/proc" &&
        mount --rbind /sys "$tree/sys" &&
        mount --rbind /dev "$tree/dev" &&
        mount -t tmpfs -o mode=1777 tmpfs "$tree/dev/shm" &&
        mount -t tmpfs -o mode=1777 tmpfs "$tree/tmp" &&
        { [ "$var_tmp" = - ] || mount --bind "$var_tmp" "$tree/var/tmp"; } ||
        { echo "test_trixie: cannot mount in $tree"; exit 1; }
    mkdir -p "$tree/run/lock"
    chroot "$tree" /usr/bin/env -i PATH="$path" HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        /bin/bash -c 'cd "$0" && exec "$@"' "$dir" "$@"
    exit $?
fi

# COMMAND in a private mount namespace and a PID namespace of its own: when
# it ends, or this script is stopped, the kernel ends every process left
# inside, and the mounts made there go with them. Without --foreground,
# COMMAND's input is /dev/null.
in_namespaces() {  # [--foreground] COMMAND...
    local namespaces=(unshare --mount --propagation private --pid --fork --kill-child --) pid status
    if [ "$1" = --foreground ]; then
        shift
        "${namespaces[@]}" "$@"
        return
    fi
    "${namespaces[@]}" "$@" &
    pid=$!
    # unshare waits through TERM and INT; killed, it takes the namespaces along.
    trap 'kill -KILL "$pid" 2>/dev/null; exit 143' TERM INT HUP
    wait "$pid"
    status=$?
    while kill -0 "$pid" 2>/dev/null; do wait "$pid"; status=$?; done
    trap - TERM INT HUP
    return $status
}
# COMMAND inside the chroot TREE, from DIR (a path inside it); a run's own
# /var/tmp is the folder $var_tmp, when set.
var_tmp=
in_chroot() {  # [--foreground] TREE DIR COMMAND...
    local how=()
    [ "$1" = --foreground ] && { how=(--foreground); shift; }
    local tree=$1 dir=$2
    shift 2
    in_namespaces "${how[@]}" "$0" --in-namespace "$tree" "${var_tmp:--}" "$dir" "$@"
}

[ "$(id -u)" = 0 ] || { echo "test_trixie: needs root (debootstrap, chroot, mounts)"; exit 1; }
for tool in debootstrap unshare chroot flock sha256sum; do
    command -v "$tool" >/dev/null || { echo "test_trixie: $tool is not installed"; exit 1; }
done
# A shell leaves the logs of the last run alone (it may run beside one).
[ "${1:-}" = --shell ] || rm -rf "$logs"
mkdir -p "$logs" "$cache"

# The URI this machine's apt takes SUITE from ("deb" lines and deb822
# stanzas alike), or nothing.
archive_of() {
    local suite=$1
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk -v s="$suite" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++;
            if ($2 ~ /^\[/) i++; if ($(i + 1) == s) { print $i; exit } }'
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk -v s="$suite" 'function flush() { if (!done && deb && uri != "" && (" " suites " ") ~ (" " s " ")) { print uri; done = 1; exit }
                                              deb = 0; uri = ""; suites = "" }
            /^[[:space:]]*$/ { flush(); next }
            /^Types:/ { deb = / deb( |$)/ } /^URIs:/ { uri = $2 } /^Suites:/ { $1 = ""; suites = $0 }
            END { flush() }'
}
. /etc/os-release
host_suite=${VERSION_CODENAME:-bookworm}
mirror=$(archive_of "$host_suite" | head -1)
mirror=${mirror:-http://deb.debian.org/debian}
security=$(archive_of "$host_suite-security" | head -1)

key=$({ echo "recipe $recipe $suite"; cat "$root/tools/packages-run.txt" "$root/tools/packages.txt" \
    "$root/tools/install_packages.sh"; } | sha256sum | cut -c1-16)
tree=$cache/$suite-$key

# rm -rf that never leaves the tree's own file system (a mount left inside
# by an interrupted run, such as a bound /dev, stays untouched).
remove_tree() {
    unmount_all "$1"
    rm -rf --one-file-system "$1"
}

make_tree() {
    local new=$tree.new start=$SECONDS
    remove_tree "$new"
    echo "test_trixie: making the $suite chroot in $tree from $mirror (logs/trixie/debootstrap.log)"
    # In a mount namespace too: debootstrap's mounts inside go with it.
    if ! in_namespaces debootstrap --variant=minbase --include=ca-certificates \
        "$suite" "$new" "$mirror" >"$logs/debootstrap.log" 2>&1; then
        echo "test_trixie: debootstrap failed:"
        tail -n 20 "$logs/debootstrap.log"
        remove_tree "$new"
        return 1
    fi
    rm -f "$new/etc/apt/sources.list"
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$suite" "$suite"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$suite"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$new/etc/apt/sources.list.d/debian.sources"
    cp /etc/resolv.conf "$new/etc/resolv.conf" 2>/dev/null
    mkdir -p "$new/var/tmp/lists/tools"
    cp "$root/tools/install_packages.sh" "$root/tools/packages-run.txt" "$root/tools/packages.txt" \
        "$new/var/tmp/lists/tools/"
    echo "test_trixie: installing both package lists (logs/trixie/chroot-packages.log)"
    if ! in_chroot "$new" /var/tmp/lists tools/install_packages.sh --tests >"$logs/chroot-packages.log" 2>&1 ||
        ! in_chroot "$new" / apt-get clean >>"$logs/chroot-packages.log" 2>&1; then
        echo "test_trixie: the packages did not install:"
        tail -n 20 "$logs/chroot-packages.log"
        remove_tree "$new"
        return 1
    fi
    rm -rf "$new/var/tmp/lists"
    mv "$new" "$tree"
    echo "test_trixie: chroot made in $((SECONDS - start)) s ($(du -sh --one-file-system "$tree" | cut -f1))"
}

# One run makes the chroot while the others wait; a run holds its chroot's
# lock (shared) until it ends, and an old chroot goes only when nobody does.
exec 8>"$cache/lock"
flock 8
if [ ! -d "$tree" ]; then
    make_tree || exit 1
else
    echo "test_trixie: using the chroot $tree"
fi
exec 9>"$tree.lock"
flock -s 9
for old in "$cache/$suite"-*; do
    [ -d "$old" ] && [ "$old" != "$tree" ] || continue
    if [[ $old == *.new ]] || flock -n -x "$old.lock" true; then
        echo "test_trixie: removing the chroot of other package lists, $old"
        remove_tree "$old"
        rm -f "$old.lock"
    fi
done
# Each run has a folder of its own, locked while it runs, that is the
# chroot's /var/tmp (where the sessions of the tests keep their files), so
# that runs side by side never meet, and what a run stopped by force leaves
# goes at the next.
mkdir -p "$cache/runs"
for old in "$cache/runs"/run.*; do
    [[ $old != *.lock ]] && [ -d "$old" ] && flock -n -x "$old.lock" true || continue
    rm -rf --one-file-system "$old"
    rm -f "$old.lock"
done
run_dir=$(mktemp -d "$cache/runs/run.XXXXXX")
exec 7>"$run_dir.lock"
flock 7
flock -u 8

# A clean copy of the working tree (what git tracks, and new files it does
# not ignore; no build folders, no logs).
var_tmp=$run_dir/var-tmp
mkdir -m 1777 "$var_tmp"
work=$var_tmp/deskhunt
dir=/var/tmp/deskhunt
mkdir "$work"
wayland=
cleanup() {
    [ -z "$wayland" ] || kill -TERM "$wayland" 2>/dev/null
    wait
    [ -n "${DESKHUNT_TRIXIE_KEEP:-}" ] || rm -rf --one-file-system "$run_dir" "$run_dir.lock"
}
trap cleanup EXIT
[ -z "${DESKHUNT_TRIXIE_KEEP:-}" ] || echo "test_trixie: the copy of the tree stays in $work (the chroot's $dir)"
if git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$work"
else
    tar -C "$root" --exclude=./logs --exclude='./build*' -cf - . | tar -xf - -C "$work"
fi || { echo "test_trixie: could not copy the tree"; exit 1; }

if [ "${1:-}" = --shell ]; then
    shift
    if [ $# -eq 0 ]; then
        echo "test_trixie: a shell in $dir inside $tree; build with the README's commands"
        in_chroot --foreground "$tree" "$dir" /bin/bash -i
    else
        in_chroot --foreground "$tree" "$dir" /bin/bash -c "$*"
    fi
    exit $?
fi

failed=()
step() {  # NAME COMMAND (bash, run from the copy inside the chroot)
    local name=$1 t=$SECONDS rc
    in_chroot "$tree" "$dir" /bin/bash -c "$2" >"$logs/$name.log" 2>&1
    rc=$?
    echo "--- $name: $([ $rc -eq 0 ] && echo passed || echo FAILED) ($((SECONDS - t)) s, logs/trixie/$name.log)"
    [ $rc -eq 0 ] || failed+=("$name")
    return $rc
}
# What a step's log says of its failures: ctest's list, a stage's FAIL lines.
say_failures() {
    local log=$logs/$1.log
    sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log"
    grep -E '^(FAIL|.*: FAILED|wayland_session|gnome_session)' "$log" | head -n 40
}

start=$SECONDS
# What the lists name that trixie lacks, the installer says; here that fails.
step packages 'out=$(tools/install_packages.sh --tests 2>&1); status=$?; printf "%s\n" "$out"
    [ $status -eq 0 ] && ! grep -q "has no package" <<<"$out"'
grep "has no package" "$logs/packages.log"
ctest_run="ctest --test-dir build --output-on-failure --timeout 600 -j$(( (jobs + 1) / 2 ))"
if step build "cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON &&
        cmake --build build -j$jobs"; then
    grep -E '^(-- The CXX compiler|-- Found Qt|.*Qt6 version)' "$logs/build.log" | head -n 3
    step unit "$ctest_run -L unit" || say_failures unit
    step gui "$ctest_run -L gui" || say_failures gui
    # The two Wayland stages side by side, as ./test.sh runs them.
    step wayland tools/test_wayland.sh &
    wayland=$!
    step gnome tools/test_gnome.sh || say_failures gnome
    wait $wayland || { failed+=(wayland); say_failures wayland; }
    wayland=
else
    tail -n 30 "$logs/build.log"
fi
echo "test_trixie: $((SECONDS - start)) s in the chroot $tree"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test_trixie: failed on $suite: ${failed[*]}"
    exit 1
fi
echo "test_trixie: all passed on $suite"
