#!/bin/bash
# tools/install_packages.sh against a make-believe system: dpkg-query, apt-cache,
# apt-get and sudo are stand-ins on PATH, and the lists are fixtures. Each case
# sets what is installed, what the archive has and whether apt-get's install
# fails, and checks what was asked of apt-get, what was said and the exit status.
#
#   tests/linux/install_packages_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$source_dir/tests/support/lib.sh"
scratch=$(mktemp -d /tmp/deskhunt-install-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/bin" "$scratch/tree/tools"
cp "$source_dir/tools/install_packages.sh" "$scratch/tree/tools/"
cat >"$scratch/tree/tools/packages-run.txt" <<'EOF'
# the run list
cmake
g++

qt6-base-dev
EOF
cat >"$scratch/tree/tools/packages.txt" <<'EOF'
# the tests' list
xvfb
libclang-rt-14-dev
sway
EOF
# The stand-ins read the case from files in $scratch and log to apt.log.
cat >"$scratch/bin/dpkg-query" <<'EOF'
#!/bin/bash
pkg=${!#}
grep -qxF -- "$pkg" "$FAKE/installed" && printf 'install ok installed' && exit 0
exit 1
EOF
cat >"$scratch/bin/apt-cache" <<'EOF'
#!/bin/bash
[ "$1" = show ] || exit 1
shift
found=100  # as apt-cache: an error when it finds none of the names
for pkg; do
    case "$pkg" in -*) continue ;; esac
    grep -qxF -- "$pkg" "$FAKE/archive" && printf 'Package: %s\nVersion: 1\n\n' "$pkg" && found=0
done
[ "$found" = 0 ] || echo "E: No packages found" >&2
exit $found
EOF
cat >"$scratch/bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$FAKE/apt.log"
[[ " $* " == *" install "* ]] && [ -e "$FAKE/install_fails" ] && exit 100
exit 0
EOF
cat >"$scratch/bin/sudo" <<'EOF'
#!/bin/bash
exec "$@"
EOF
chmod +x "$scratch/bin"/*
export FAKE=$scratch PATH=$scratch/bin:$PATH

# NAME | INSTALLED | ARCHIVE | ARGS | INSTALL_FAILS | STATUS | INSTALLS | SAYS
# INSTALLS is the package list apt-get install is given ("-" for no install,
# "nothing" for apt-get not run at all, not even to update); SAYS a text the output holds ("-" for no message of a lost name).
cases=(
    "all there|cmake g++ qt6-base-dev xvfb libclang-rt-14-dev sway|cmake|--tests|no|0|nothing|-"
    "run list only|cmake|cmake g++ qt6-base-dev xvfb|-|no|0|g++ qt6-base-dev|-"
    "a name of another release|cmake|cmake g++ qt6-base-dev xvfb sway libclang-rt-dev|--tests|no|0|g++ qt6-base-dev xvfb sway|no package libclang-rt-14-dev (tools/packages.txt:3)"
    "only lost names missing|cmake g++ qt6-base-dev xvfb sway|cmake|--tests|no|0|-|no package libclang-rt-14-dev (tools/packages.txt:3)"
    "an argument the archive lacks|cmake g++ qt6-base-dev|xsnow|xpenguins xsnow|no|0|xsnow|no package xpenguins (given on the command line)"
    "a name twice|cmake qt6-base-dev|g++|g++|no|0|g++|-"
    "apt-get fails|cmake|g++ qt6-base-dev|-|yes|100|g++ qt6-base-dev|-"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name installed archive args fails want_status want_installs says <<<"$row"
    tr ' ' '\n' <<<"$installed" >"$scratch/installed"
    tr ' ' '\n' <<<"$archive" >"$scratch/archive"
    rm -f "$scratch/apt.log" "$scratch/install_fails"
    [ "$fails" = yes ] && : >"$scratch/install_fails"
    [ "$args" = - ] && args=
    # shellcheck disable=SC2086
    out=$("$scratch/tree/tools/install_packages.sh" $args 2>&1)
    status=$?
    installs=$(sed -n 's/^apt-get .*install -y -qq --no-install-recommends //p' "$scratch/apt.log" 2>/dev/null)
    [ -n "$installs" ] || installs=-
    [ -e "$scratch/apt.log" ] || installs=nothing
    problems=()
    [ "$status" = "$want_status" ] || problems+=("exit status $status, not $want_status")
    [ "$installs" = "$want_installs" ] || problems+=("installed \"$installs\", not \"$want_installs\"")
    if [ "$says" = - ]; then
        grep -q 'no package' <<<"$out" && problems+=("said a name was lost: $out")
    else
        grep -qF -- "$says" <<<"$out" || problems+=("did not say \"$says\": $out")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name"
    else
        fail "$name: ${problems[*]}"
    fi
done
exit $((failures > 0))
