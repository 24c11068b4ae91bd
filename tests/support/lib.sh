# What the shell test scripts share; sourced, not run.
#
# Checks print one "ok: ..." or "FAIL: ..." line each and are counted in
# passes and failures; a script ends with `exit $((failures > 0))`.
#
# Waits come in two kinds. A precondition (a helper program starting, a
# window showing, the focus arriving) is given precondition_wait seconds:
# on a loaded two-core machine a program may take 30 s to show its first
# window, and a wait that ends early only makes a failure that says
# nothing. What a check measures (Escape ending the game within a second)
# keeps its own tight bound.
failures=0
passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

precondition_wait=60

# Milliseconds since the epoch, without starting a process.
now_ms() { local t=${EPOCHREALTIME//[!0-9]/}; echo $(( t / 1000 )); }

# wait_until [--while PID] SECONDS COMMAND...: runs COMMAND every 50 ms
# until it succeeds (status 0), for at most SECONDS (status 1), and with
# --while only as long as the process PID is there (status 1 once it is
# gone). COMMAND sees the caller's variables: the names here are odd so as
# not to hide them.
wait_until() {
    local wait_until_pid='' wait_until_end
    if [ "$1" = --while ]; then wait_until_pid=$2; shift 2; fi
    wait_until_end=$(( $(now_ms) + $1 * 1000 ))
    shift
    until "$@"; do
        [ -z "$wait_until_pid" ] || kill -0 "$wait_until_pid" 2>/dev/null || return 1
        [ "$(now_ms)" -lt "$wait_until_end" ] || return 1
        sleep 0.05
    done
}

gone() { ! kill -0 "$1" 2>/dev/null; }
larger_than() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt "$2" ]; }  # FILE BYTES

# wait_for_ready FILE: until the helper whose output goes to FILE has
# written its "ready" line (tests/support/desktop_window.cpp,
# tests/support/virtual_pointer.c, tests/wayland/fake_portal.py).
wait_for_ready() { wait_until "$precondition_wait" grep -qs ready "$1"; }

# wait_for_wm: until a window manager runs on DISPLAY (it names its check
# window on the root).
has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for_wm() { wait_until "$precondition_wait" has_wm; }

# wait_for_playfield PID: until the playfield of the game PID shows on
# DISPLAY and has the keyboard focus (0), or the game is gone (1). A key
# pressed before the focus has come goes to whatever had it; on a loaded
# machine (or under a sanitizer) that moment can come well after the
# window maps.
playfield_has_focus() {
    local shown
    shown=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null) || return 1
    grep -qx "$(xdotool getwindowfocus 2>/dev/null)" <<<"$shown"
}
wait_for_playfield() { wait_until --while "$1" "$precondition_wait" playfield_has_focus; }

# press_key KEY: as a user would, on DISPLAY. The Wayland tests put their
# compositor's virtual keyboard here instead.
press_key() { xdotool key "$1"; }

# key_ends PID KEY WHAT [MS]: presses KEY and checks that the process PID
# then ends within MS (key_ends_within_ms) milliseconds, with exit code 0.
# The bound is the plain build's. A program built with a sanitizer runs
# many times slower (under ThreadSanitizer Escape took 55 ms where the plain
# build took 3, and on a busy two-core machine over a second): there it is
# sanitizer_slowdown times as long.
key_ends_within_ms=1000
sanitizer_slowdown=3
sanitized() { grep -qs -e libtsan -e libasan "/proc/$1/maps"; }
key_ends() {
    local pid=$1 key=$2 what=$3 within=${4:-$key_ends_within_ms} start elapsed status
    if sanitized "$pid"; then
        within=$((within * sanitizer_slowdown))
        what="$what (built with a sanitizer)"
    fi
    press_key "$key"
    start=$(now_ms)
    wait_until "$(( within / 1000 + 10 ))" gone "$pid"
    elapsed=$(( $(now_ms) - start ))
    if kill -0 "$pid" 2>/dev/null; then
        fail "$what: still running ${elapsed} ms after $key"
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
        return
    fi
    wait "$pid"
    status=$?
    [ "$elapsed" -le "$within" ] && pass "$what: ended ${elapsed} ms after $key" ||
        fail "$what: ended only ${elapsed} ms after $key, not within ${within} ms"
    [ "$status" = 0 ] && pass "$what: exit code 0" || fail "$what: exit code $status"
}

# escape_ends PID WHAT: Escape ends the game within a second, with exit code 0.
escape_ends() { key_ends "$1" Escape "$2"; }

# screenshots_until_stopped DIR COMMAND...: screenshots into DIR, one after
# the other, until DIR/stop exists; COMMAND FILE takes one.
screenshots_until_stopped() {
    local dir=$1 n=0
    shift
    mkdir -p "$dir"
    while [ ! -e "$dir/stop" ]; do
        "$@" "$dir/$n.png"
        n=$((n + 1))
    done
}

# need_built STAGE PROGRAM...: a stage of tools/ runs what the main build of
# ./test.sh made in build/ and builds nothing there itself (two stages side
# by side would write one tree at once); without it, it ends in one line.
need_built() {
    local stage=$1 program missing=()
    shift
    for program in "$@"; do [ -x "$program" ] || missing+=("${program#"$PWD"/}"); done
    [ ${#missing[@]} = 0 ] && return 0
    echo "$stage: not built: ${missing[*]} (./test.sh builds build/ first)"
    exit 1
}
