#!/bin/bash
# deskhunt's command line as a user of the GNU tools types it, with no
# display at all: --help and --version answer on standard output and exit 0;
# anything else is refused in one line on standard error, naming it, with
# the hint to try --help, and exit code 2. All of this before Qt starts:
# with DISPLAY and WAYLAND_DISPLAY unset an attempt at the display would say
# "cannot open the display" and exit 1, and under Qt's offscreen platform
# (which needs no display) the game itself would start and keep running.
#
#   command_line.sh DESKHUNT VERSION
set -u
deskhunt=$1
version=$2
scratch=$(mktemp -d /tmp/deskhunt-cmdline.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# run PLATFORM ARGUMENT...: the game with no display; its exit code in
# $status, its output in $scratch/out and $scratch/err.
run() {
    local platform=$1
    shift
    (ulimit -c 0; exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM="$platform" \
        timeout 10 "$deskhunt" "$@") >"$scratch/out" 2>"$scratch/err"
    status=$?
}

# expect_answer WHAT PATTERN ARGUMENT...: exit 0, PATTERN (an extended
# regular expression) on standard output, nothing on standard error.
expect_answer() {
    local what=$1 pattern=$2 platform
    shift 2
    for platform in "" offscreen; do
        run "$platform" "$@"
        if [ "$status" = 0 ] && [ ! -s "$scratch/err" ] && grep -Eq "$pattern" "$scratch/out"; then
            pass "$what (QT_QPA_PLATFORM='$platform')"
        else
            fail "$what (QT_QPA_PLATFORM='$platform'): exit code $status, output:"
            cat "$scratch/out" "$scratch/err"
        fi
    done
}

# expect_refusal LINE ARGUMENT...: exit 2, exactly LINE on standard error,
# nothing on standard output.
expect_refusal() {
    local line=$1 platform
    shift
    for platform in "" offscreen; do
        run "$platform" "$@"
        if [ "$status" = 2 ] && [ ! -s "$scratch/out" ] &&
            [ "$(wc -l <"$scratch/err")" = 1 ] && [ "$(cat "$scratch/err")" = "$line" ]; then
            pass "$* refused (QT_QPA_PLATFORM='$platform')"
        else
            fail "$* (QT_QPA_PLATFORM='$platform'): exit code $status, output:"
            cat "$scratch/out" "$scratch/err"
        fi
    done
}

hint="try 'deskhunt --help' for more information"
expect_answer "--version prints the version" "^deskhunt $version\$" --version
[ "$(cat "$scratch/out")" = "deskhunt $version" ] && pass "--version prints one line" ||
    fail "--version printed more than 'deskhunt $version'"
expect_answer "--help starts with the usage" '^Usage: deskhunt \[OPTION\]$' --help
for named in '--help ' '--version ' 'Escape' 'Glass3\.wav' 'Exit status' 'deskhunt\(6\)'; do
    grep -Eq -- "$named" "$scratch/out" && pass "--help names $named" ||
        fail "--help says nothing of $named"
done
width=$(awk '{ if (length > w) w = length } END { print w }' "$scratch/out")
[ "$width" -le 79 ] && pass "--help fits a terminal of 80 columns" ||
    fail "--help has lines of $width characters"
expect_answer "the first option decides: --help before an unknown one" '^Usage:' --help --bogus
expect_answer "the first option decides: --version before --help" "^deskhunt $version\$" --version --help

# name, arguments; each refused with the line it must give.
while IFS='|' read -r line arguments; do
    read -ra words <<<"$arguments"
    expect_refusal "deskhunt: $line; $hint" "${words[@]}"
done <<'CASES'
unrecognized option '--bogus'|--bogus
unrecognized option '-h'|-h
unrecognized option '--help=all'|--help=all
unrecognized option '--hel'|--hel
unrecognized option '-platform'|-platform offscreen
unrecognized option '-display'|-display :0
unrecognized option '--bogus'|--bogus --help
unexpected argument 'game'|game
unexpected argument '-'|-
unexpected argument '--help'|-- --help
CASES

# A help that cannot be written is a failure, not a silent success.
(exec env -u DISPLAY -u WAYLAND_DISPLAY "$deskhunt" --help >/dev/full 2>/dev/null)
status=$?
[ "$status" != 0 ] && pass "--help into a full device fails (exit code $status)" ||
    fail "--help into a full device exited 0"

# With no argument, or only "--", the game goes on to the display as before.
for arguments in "" "--"; do
    run "" $arguments
    if [ "$status" = 1 ] && grep -q '^deskhunt: cannot open the display' "$scratch/err"; then
        pass "'$arguments' goes on to the display"
    else
        fail "'$arguments': exit code $status"; cat "$scratch/err"
    fi
done

echo "$failures failed"
[ "$failures" = 0 ]
