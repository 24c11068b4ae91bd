#!/bin/bash
# Installs whatever Debian package is missing, through sudo when not root:
# those of tools/packages-run.txt (building and running the game), and with
# --tests also those of tools/packages.txt (what the tests add). Extra
# package names may be given as arguments.
#
#   tools/install_packages.sh [--tests] [PACKAGE...]
#
# A name this system's archive does not have (a package of another Debian
# release) is named with its line, left out, and the others are installed:
# one stale name does not keep a machine from building and testing; what
# needed it says so when it runs. Exits non-zero only when apt itself fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages-run.txt")
if [ "${1:-}" = --tests ]; then
    lists+=("$here/packages.txt")
    shift
fi
# "NAME WHERE" per wanted package, WHERE being the list file and line.
wanted=$(awk '!/^[[:space:]]*#/ && NF {print $1, FILENAME ":" FNR}' "${lists[@]}")
for extra in "$@"; do
    wanted+=$'\n'"$extra given on the command line"
done
declare -A where_of=()
missing=()
while read -r pkg where; do
    [ -n "$pkg" ] || continue
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ] && [ -z "${where_of[$pkg]:-}" ]; then
        missing+=("$pkg")
        where_of[$pkg]=${where#"${here%/*}"/}
    fi
done <<<"$wanted"
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq

# What the archive has of the missing names (purely virtual names count as
# absent: apt cannot choose for us among their providers).
known=$(apt-cache show --no-all-versions "${missing[@]}" 2>/dev/null | awk '/^Package:/ {print $2}' || true)
available=()
for pkg in "${missing[@]}"; do
    if grep -qxF -- "$pkg" <<<"$known"; then
        available+=("$pkg")
    else
        echo "install_packages: this system's archive has no package $pkg" \
            "(${where_of[$pkg]}): installing the others without it" >&2
    fi
done
[ ${#available[@]} -eq 0 ] && exit 0
echo "Installing: ${available[*]}"
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${available[@]}"
