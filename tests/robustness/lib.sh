# Shared by the robustness checks, beside tests/support/lib.sh (fail, pass,
# wait_for_playfield, escape_ends); sourced, not run. Needs the X server and
# sound server of tests/support/with_display.sh.
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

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

# record FILE: records the null sink into FILE as $recorder, from the moment
# parec delivers samples (it takes a moment; a sound before then would go
# unrecorded). A short latency, so that what plays reaches the file soon.
record() {
    parec --latency-msec=20 -d t.monitor --file-format=wav "$1" &
    recorder=$!
    wait_until "$precondition_wait" larger_than "$1" 44 || fail "the recording of $1 never started"
}

# rss_kb PID: resident memory now.
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
