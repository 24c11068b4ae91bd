#!/bin/bash
# The package lists, checked with apt's own simulation against a minimal
# Debian (its "required" packages and what they depend on, as debootstrap's
# minbase lays out): every name in tools/packages-run.txt and
# tools/packages.txt is a package apt knows, and what the run list pulls in
# (without recommends, as tools/install_packages.sh installs) holds no
# window manager, compositor, display manager, X server, Wine, MinGW, OCR
# or valgrind. Prints how many packages and megabytes each list costs.
# Needs apt's package lists (tools/install_packages.sh updates them).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/deskhunt-packages.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

names() { grep -hv '^\s*#' "$@" | awk 'NF {print $1}'; }
run_list=$(names "$here/packages-run.txt")
test_list=$(names "$here/packages.txt")

indexes=$(apt-get indextargets --format '$(FILENAME)' 'Created-By: Packages')
if [ -z "$indexes" ]; then
    echo "FAIL: apt has no package lists; run apt-get update"
    exit 1
fi

known=$(apt-cache show --no-all-versions $run_list $test_list 2>/dev/null | awk '/^Package:/ {print $2}')
for pkg in $run_list $test_list; do
    grep -qx -- "$pkg" <<<"$known" || fail "$pkg: no such package"
done
both=$(comm -12 <(sort -u <<<"$run_list") <(sort -u <<<"$test_list") | tr '\n' ' ')
[ -n "$both" ] && echo "note: in both lists (the run list is enough): $both"

# apt on a status file of our own: nothing of this machine's own packages.
simulate() {
    local status=$1
    shift
    apt-get -s -q -o Dir::State::status="$status" -o Dir::State::extended_states="$scratch/states" \
        -o Debug::NoLocking=1 -o APT::Install-Recommends=false -o APT::Install-Suggests=false \
        install "$@" >"$scratch/sim" 2>&1 || { cat "$scratch/sim" >&2; return 1; }
    awk '/^Inst /{gsub(/[()]/, "", $3); print $2 "=" $3}' "$scratch/sim"
}
# "pkg=version" lines on standard input: their stanzas, installed.
as_status() {
    xargs -r apt-cache show --no-all-versions 2>/dev/null |
        awk '/^Package:/ {print; print "Status: install ok installed"; next} {print}'
}
megabytes() { xargs -r apt-cache show --no-all-versions 2>/dev/null |
    awk '/^Installed-Size:/ {kb += $2} END {printf "%.0f", kb / 1024}'; }

required=$(for index in $indexes; do /usr/lib/apt/apt-helper cat-file "$index"; done |
    awk '/^Package:/ {name = $2} /^(Priority: required|Essential: yes)/ {print name}' | sort -u)
: >"$scratch/empty"
simulate "$scratch/empty" $required >"$scratch/base" || { fail "the minimal Debian cannot be worked out"; exit 1; }
as_status <"$scratch/base" >"$scratch/base.status"
echo "minimal Debian: $(wc -l <"$scratch/base") packages"

simulate "$scratch/base.status" $run_list >"$scratch/run" || { fail "apt cannot install the run list"; exit 1; }
simulate "$scratch/base.status" $run_list $test_list >"$scratch/all" ||
    { fail "apt cannot install both lists"; exit 1; }
echo "run list: $(wc -l <"$scratch/run") packages, $(megabytes <"$scratch/run") MB installed"
echo "run and test lists: $(wc -l <"$scratch/all") packages, $(megabytes <"$scratch/all") MB installed"

# What a player's machine must not get: by the names Debian gives these
# roles (Provides), and by package name for the rest.
sed 's/=.*//' "$scratch/run" | xargs -r apt-cache show --no-all-versions 2>/dev/null |
    awk '/^Package:/ {name = $2} /^Provides:/ {print name, $0}' |
    grep -E 'x-window-manager|x-session-manager|x-display-manager|xserver|wayland-compositor' |
    awk '{print $1}' >"$scratch/roles"
sed 's/=.*//' "$scratch/run" |
    grep -E '^(wine|fonts-wine|tesseract|valgrind|xvfb|xserver-|xwayland|sway|weston|mutter|kwin|picom|compton|openbox|fluxbox|icewm|i3-wm|xfwm4|xfce4-panel|lxqt-panel|tint2|pulseaudio$|pipewire$|xdg-desktop-portal)|mingw' \
    >>"$scratch/roles"
if [ -s "$scratch/roles" ]; then
    fail "the run list pulls in what only the tests need: $(sort -u "$scratch/roles" | tr '\n' ' ')"
else
    pass "the run list pulls in no window manager, compositor, X server, Wine, MinGW, OCR or valgrind"
fi
# And the check sees them where they are: the test list does pull them in.
sed 's/=.*//' "$scratch/all" | grep -qx -e wine -e sway -e tesseract-ocr -e xvfb &&
    pass "the test list's window managers and Wine are seen by the same simulation" ||
    fail "the simulation of both lists shows none of wine, sway, tesseract-ocr, xvfb"

echo "$failures failed"
[ "$failures" = 0 ]
