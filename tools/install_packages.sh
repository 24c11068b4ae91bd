#!/bin/bash
# Installs whatever Debian package is missing, through sudo when not root:
# those of tools/packages-run.txt (building and running the game), and with
# --tests also those of tools/packages.txt (what the tests add). Extra
# package names may be given as arguments.
#
#   tools/install_packages.sh [--tests] [PACKAGE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages-run.txt")
if [ "${1:-}" = --tests ]; then
    lists+=("$here/packages.txt")
    shift
fi
wanted=$(grep -hv '^\s*#' "${lists[@]}" | awk 'NF {print $1}')
wanted="$wanted $*"
missing=()
for pkg in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
