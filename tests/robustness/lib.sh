# Shared by the robustness checks; sourced, not run. Needs the X server and
# sound server of tests/support/with_display.sh.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# wait_for_playfield PID [SECONDS]: until the playfield shows and has the
# keyboard focus (0), or the process is gone or SECONDS (10) have passed (1). A key pressed
# before the focus has come goes to whatever had it; on a loaded machine
# (or under a sanitizer) that moment can come well after the window maps.
wait_for_playfield() {
    local pid=$1 seconds=${2:-10} shown focus
    for _ in $(seq $((seconds * 20))); do
        kill -0 "$pid" 2>/dev/null || return 1
        shown=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)
        if [ -n "$shown" ]; then
            focus=$(xdotool getwindowfocus 2>/dev/null)
            grep -qx "$focus" <<<"$shown" && return 0
        fi
        sleep 0.05
    done
    return 1
}

# sweep W H: one pass of the pointer over the whole screen below the
# labels, every 16 px, in one xdotool call.
sweep() {
    local w=$1 h=$2 x y moves=()
    for y in $(seq 44 16 $((h - 8))); do
        for x in $(seq 4 16 $((w - 4))); do moves+=(mousemove "$x" "$y"); done
    done
    xdotool "${moves[@]}"
}

# storm W H: moves the pointer over the whole screen, about a thousand
# times a second, until killed. The rows come in a new random order at each
# pass: a sweep from top to bottom is about as fast as an icon, which could
# ride in front of it for many passes.
storm() {
    local w=$1 h=$2 x y moves=()
    while :; do
        for y in $(seq 4 24 $((h - 4)) | shuf); do
            for x in $(seq 4 24 $((w - 4))); do
                moves+=(mousemove "$x" "$y")
                if [ ${#moves[@]} -ge 150 ]; then
                    xdotool "${moves[@]}" 2>/dev/null
                    moves=()
                    sleep 0.04
                fi
            done
        done
    done
}

# escape_ends PID WHAT: presses Escape and checks that the process ends
# with exit code 0 within a second.
escape_ends() {
    local pid=$1 what=$2 start status elapsed
    start=$(now_ms)
    xdotool key Escape
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    elapsed=$(( $(now_ms) - start ))
    if kill -0 "$pid" 2>/dev/null; then
        fail "$what: still running ${elapsed} ms after Escape"
        kill -9 "$pid"
    fi
    wait "$pid"
    status=$?
    [ "$elapsed" -le 1000 ] && pass "$what: ended ${elapsed} ms after Escape" ||
        fail "$what: ended only ${elapsed} ms after Escape"
    [ "$status" = 0 ] && pass "$what: exit code 0" || fail "$what: exit code $status"
}

# record FILE: records the null sink into FILE as $recorder, from the moment
# parec delivers samples (it takes a moment; a sound before then would go
# unrecorded). A short latency, so that what plays reaches the file soon.
record() {
    parec --latency-msec=20 -d t.monitor --file-format=wav "$1" &
    recorder=$!
    for _ in $(seq 100); do
        [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt 44 ] && break
        sleep 0.05
    done
}

# rss_kb PID: resident memory now.
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
