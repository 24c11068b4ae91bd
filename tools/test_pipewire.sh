#!/bin/bash
# deskhunt under PipeWire's pulse server, as most desktops run it now
# (GNOME on Debian 12, and most current desktops), and with its sound server
# going away and coming back.
#
# Each run has a sound server of its own: pipewire, wireplumber (its
# auto_null sink) and pipewire-pulse on a private runtime folder (mode 700)
# with its own session bus, found by the game through XDG_RUNTIME_DIR alone,
# as on a desktop. The game runs on an X server of its own.
#
#   - Sweeps: the pointer storms over the icons for --seconds (60) while the
#     machine's other cores run plain busy loops and a recorder takes the
#     sink's monitor at 20 ms latency (as a call or a screen recorder beside
#     the game would): --runs (3) runs of the plain build, one of a build
#     with AddressSanitizer and UBSan (built here into build-pipewire-asan).
#     Any run that ends by itself (a crash: exit code 128 and up) or with a
#     sanitizer's report fails.
#   - The server killed during kills and started again some seconds later,
#     under PipeWire and under PulseAudio: the game plays on, says one line
#     of its own, and plays again (a stream of its on the server, sound in
#     the recording) without a restart.
#   - A server that appears only after the game has started is found.
#
# Uses the game of build/, which ./test.sh builds first.
#
#   tools/test_pipewire.sh [--runs N] [--seconds S] [--no-sanitizer] [--sweeps-only] [--build DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
runs=3
seconds=60
sanitizer=1
sweeps_only=
build=$source_dir/build
inner=
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --no-sanitizer) sanitizer=; shift ;;
        --sweeps-only) sweeps_only=1; shift ;;
        --build) build=$(cd "$2" && pwd); shift 2 ;;
        --inner) inner=1; shift ;;
        *) echo "usage: $0 [--runs N] [--seconds S] [--no-sanitizer] [--sweeps-only] [--build DIR]" >&2; exit 2 ;;
    esac
done
deskhunt=$build/platform/qt/deskhunt
asan_build=$source_dir/build-pipewire-asan
jobs=${DESKHUNT_JOBS:-$(nproc 2>/dev/null || echo 2)}

. tests/robustness/lib.sh

if [ -z "$inner" ]; then
    need_built test_pipewire "$deskhunt"
    missing=()
    for tool in pipewire wireplumber pipewire-pulse pulseaudio pactl parec dbus-daemon xdotool; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "test_pipewire: missing: ${missing[*]} (tools/install_packages.sh --tests installs them)"
        exit 1
    fi
    args=(--runs "$runs" --seconds "$seconds" --build "$build")
    [ -n "$sanitizer" ] || args+=(--no-sanitizer)
    [ -z "$sweeps_only" ] || args+=(--sweeps-only)
    # The X server of tests/support/with_display.sh; its PulseAudio is not
    # used here.
    exec tests/support/with_display.sh -- "$0" --inner "${args[@]}"
fi

unset PULSE_SERVER
scratch=$(mktemp -d /tmp/deskhunt-pipewire.XXXXXX)
server_pids=()
helper_pids=()
busy_pids=()
stop_busy() {
    [ ${#busy_pids[@]} -gt 0 ] || return 0
    kill "${busy_pids[@]}" 2>/dev/null
    wait "${busy_pids[@]}" 2>/dev/null
    busy_pids=()
}
stop_helpers() {
    [ ${#helper_pids[@]} -gt 0 ] || return 0
    kill "${helper_pids[@]}" 2>/dev/null
    wait "${helper_pids[@]}" 2>/dev/null
    helper_pids=()
}
# stop_server [SIGNAL]: ends the sound server's processes.
stop_server() {
    [ ${#server_pids[@]} -gt 0 ] || return 0
    kill "-${1:-TERM}" "${server_pids[@]}" 2>/dev/null
    wait "${server_pids[@]}" 2>/dev/null
    server_pids=()
}
cleanup() {
    stop_busy
    stop_helpers
    [ -n "${game:-}" ] && kill -9 "$game" 2>/dev/null
    stop_server KILL
    [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
read -r w h < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')

# new_session NAME: a runtime folder and session bus for one run; sets
# XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS and HOME, and run_dir.
new_session() {
    [ -n "${bus:-}" ] && { kill "$bus" 2>/dev/null; wait "$bus" 2>/dev/null; }
    run_dir=$scratch/$1
    mkdir -p "$run_dir/runtime" "$run_dir/home" "$run_dir/work"
    chmod 700 "$run_dir/runtime"
    export XDG_RUNTIME_DIR=$run_dir/runtime HOME=$run_dir/home
    export XDG_CONFIG_HOME=$run_dir/home/.config XDG_STATE_HOME=$run_dir/home/.local/state
    dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile \
        >"$run_dir/dbus.log" 2>&1 &
    bus=$!
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    wait_until "$precondition_wait" test -S "$XDG_RUNTIME_DIR/bus" || fail "the session bus did not start"
}

sink_ready() { pactl list short sinks 2>/dev/null | grep -q auto_null; }
# start_server pipewire|pulseaudio: the sound server on XDG_RUNTIME_DIR, with
# a sink named auto_null (wireplumber's own, or PulseAudio's null sink).
start_server() {
    local log=$run_dir/server.log
    if [ "$1" = pipewire ]; then
        # A server killed leaves its sockets behind: waiting for the socket
        # would then not wait for the new server, and wireplumber, started
        # before it listens, would make no sink.
        rm -f "$XDG_RUNTIME_DIR"/pipewire-0 "$XDG_RUNTIME_DIR"/pipewire-0.lock \
            "$XDG_RUNTIME_DIR"/pipewire-0-manager "$XDG_RUNTIME_DIR"/pipewire-0-manager.lock
        pipewire >>"$log" 2>&1 &
        server_pids+=($!)
        wait_until "$precondition_wait" test -S "$XDG_RUNTIME_DIR/pipewire-0"
        wireplumber >>"$log" 2>&1 &
        server_pids+=($!)
        pipewire-pulse >>"$log" 2>&1 &
        server_pids+=($!)
    else
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
            --system=false --load="module-null-sink sink_name=auto_null" \
            --load="module-native-protocol-unix auth-anonymous=1" >>"$log" 2>&1 &
        server_pids+=($!)
    fi
    wait_until "$precondition_wait" sink_ready && return 0
    fail "$1 did not start with a sink"
    tail -20 "$log"
    return 1
}

# record FILE: the sink's monitor, raw 16-bit mono, at 20 ms latency.
record_sink() {
    parec -d auto_null.monitor --latency-msec=20 --raw --format=s16le --channels=1 --rate=44100 \
        >"$1" 2>>"$run_dir/parec.log" &
    helper_pids+=($!)
}
# heard_seconds FILE [FROM_BYTE]: how long the recording holds anything
# louder than 1 %, in 10 ms pieces.
heard_seconds() {
    python3 - "$1" "${2:-0}" <<'EOF'
import array, sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
samples = array.array("h", data[: len(data) // 2 * 2])
piece = 441
loud = sum(1 for i in range(0, len(samples), piece)
           if max(map(abs, samples[i:i + piece]), default=0) > 327)
print(f"{loud / 100:.2f}")
EOF
}
bytes_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
# hears FILE FROM_BYTE: the recording holds sound after FROM_BYTE.
hears() { awk -v s="$(heard_seconds "$1" "$2")" 'BEGIN { exit !(s >= 0.1) }'; }
our_streams() { pactl list short sink-inputs 2>/dev/null | grep -c . ; }
has_stream() { [ "$(our_streams)" -ge 1 ]; }
said_lines() { grep -c '^deskhunt: the sound server went away' "$1"; }

# start_game GAME LOG: the game in the run's folder, with Glass3.wav.
start_game() {
    cp "$source_dir/Glass3.wav" "$run_dir/work/"
    (cd "$run_dir/work" && exec "$1") 2>"$2" &
    game=$!
    wait_for_playfield "$game" || { fail "the playfield never showed"; return 1; }
    storm "$w" "$h" &
    helper_pids+=($!)
}
# end_game WHAT LOG: Escape ends it with code 0; anything the sanitizers
# said fails.
end_game() {
    local what=$1 log=$2
    if kill -0 "$game" 2>/dev/null; then
        escape_ends "$game" "$what"
    else
        wait "$game"
        local status=$?
        fail "$what: the game ended by itself with status $status$([ $status -ge 128 ] && echo " (signal $((status - 128)))")"
    fi
    game=
    if grep -q -e 'ERROR: AddressSanitizer' -e 'runtime error:' -e 'ERROR: LeakSanitizer' "$log"; then
        fail "$what: a sanitizer reported:"
        grep -A30 -e 'ERROR: AddressSanitizer' -e 'runtime error:' -e 'ERROR: LeakSanitizer' "$log" | head -60
    fi
}

# sweep_run NAME GAME: one run of sweeps with busy cores and the recorder.
sweep_run() {
    local name=$1 program=$2 start elapsed heard status
    new_session "$name"
    start_server pipewire || return
    record_sink "$run_dir/sink.raw"
    recorder=$!
    # The recorder takes samples before the load comes: under it, making
    # the recorder's stream can take longer than libpulse waits.
    wait_until "$precondition_wait" larger_than "$run_dir/sink.raw" 0 ||
        { fail "$name: the recorder never started: $(cat "$run_dir/parec.log")"; stop_helpers; stop_server; return; }
    # The other cores kept busy, each loop bounded in time as well.
    for _ in $(seq $(( jobs > 1 ? (jobs - 1 > 15 ? 15 : jobs - 1) : 1 ))); do
        timeout $(( seconds + 120 )) sh -c 'while :; do :; done' &
        busy_pids+=($!)
    done
    start_game "$program" "$run_dir/game.log" || { stop_busy; stop_helpers; stop_server; return; }
    start=$SECONDS
    streams=
    while [ $(( SECONDS - start )) -lt "$seconds" ] && kill -0 "$game" 2>/dev/null; do
        sleep 0.5
        # Halfway: the game's stream (and no more than one) is on the server.
        [ -z "$streams" ] && [ $(( SECONDS - start )) -ge $(( seconds / 2 )) ] &&
            streams=$(timeout 20 pactl list short sink-inputs | grep -c .)
    done
    elapsed=$(( SECONDS - start ))
    kill -0 "$recorder" 2>/dev/null || echo "$name: the recorder stopped: $(cat "$run_dir/parec.log")"
    [ -n "$streams" ] && echo "$name: $streams stream(s) on the server halfway through"
    stop_busy
    stop_helpers
    heard=$(heard_seconds "$run_dir/sink.raw")
    kill -0 "$game" 2>/dev/null || echo "$name: the game was gone after ${elapsed} s; sound heard for ${heard} s"
    if kill -0 "$game" 2>/dev/null; then
        pass "$name: still running after ${elapsed} s of sweeps; sound heard for ${heard} s"
        awk -v s="$heard" 'BEGIN { exit !(s >= 2) }' && pass "$name: the glass sound played" ||
            fail "$name: only ${heard} s of sound in ${elapsed} s of sweeps"
    fi
    end_game "$name" "$run_dir/game.log"
    stop_server
    grep -v 'XDG_RUNTIME_DIR' "$run_dir/game.log" | head -20 >"$run_dir/noise.log"
    [ -s "$run_dir/noise.log" ] && { echo "--- $name: the game's output:"; cat "$run_dir/noise.log"; }
}

# comes_back KIND: the server killed while the game plays, away for 8 s
# (longer than any retry of a toolkit that gives up), then started again.
comes_back() {
    local kind=$1 name=restart-$1 log rec mark
    new_session "$name"
    log=$run_dir/game.log
    start_server "$kind" || return
    record_sink "$run_dir/before.raw"
    start_game "$deskhunt" "$log" || { stop_helpers; stop_server; return; }
    wait_until 30 hears "$run_dir/before.raw" 0 && pass "$name: sound before the server goes" ||
        fail "$name: no sound before the server goes"
    stop_server KILL
    wait_until 10 eval '[ "$(said_lines "$log")" -ge 1 ]'
    sleep 8
    kill -0 "$game" 2>/dev/null && pass "$name: the game plays on without a server" ||
        fail "$name: the game ended when the server went"
    [ "$(said_lines "$log")" = 1 ] && pass "$name: said once: $(grep '^deskhunt: the sound' "$log")" ||
        { fail "$name: said $(said_lines "$log") times that the sound went:"; cat "$log"; }
    start_server "$kind" || { end_game "$name" "$log"; return; }
    rec=$run_dir/after.raw
    record_sink "$rec"
    mark=$(now_ms)
    if wait_until 20 has_stream; then
        pass "$name: a stream of the game's on the server again $(( $(now_ms) - mark )) ms after it is back"
    else
        fail "$name: no stream of the game's on the server 20 s after it is back"
    fi
    wait_until 20 hears "$rec" 0 && pass "$name: sound heard again $(( $(now_ms) - mark )) ms after the server is back" ||
        fail "$name: no sound in the 20 s after the server is back"
    # Not a line more while it plays on.
    [ "$(said_lines "$log")" = 1 ] && pass "$name: nothing more said" ||
        fail "$name: the line said $(said_lines "$log") times, not once"
    # A second loss is said again.
    stop_server KILL
    wait_until 10 eval '[ "$(said_lines "$log")" -ge 2 ]' && pass "$name: a second loss is said too" ||
        fail "$name: a second loss was not said"
    stop_helpers
    end_game "$name" "$log"
    grep -v '^deskhunt: the sound server went away' "$log" | head -10 >"$run_dir/noise.log"
    [ -s "$run_dir/noise.log" ] && { echo "--- $name: the game's other output:"; cat "$run_dir/noise.log"; }
}

# appears_later: the game starts with no sound server; one comes 5 s later.
appears_later() {
    local name=appears-later log mark
    new_session "$name"
    log=$run_dir/game.log
    start_game "$deskhunt" "$log" || { stop_helpers; return; }
    sleep 5
    start_server pipewire || { stop_helpers; end_game "$name" "$log"; return; }
    record_sink "$run_dir/after.raw"
    mark=$(now_ms)
    wait_until 20 has_stream && pass "$name: the game found the server $(( $(now_ms) - mark )) ms after it came" ||
        fail "$name: the game did not find a server that came after it"
    wait_until 20 hears "$run_dir/after.raw" 0 && pass "$name: sound heard" || fail "$name: no sound heard"
    [ "$(said_lines "$log")" = 0 ] && pass "$name: nothing said before a server was there" ||
        fail "$name: said that the sound went away before there was any"
    stop_helpers
    end_game "$name" "$log"
    stop_server
}

stage_start=$SECONDS
if [ -n "$sanitizer" ]; then
    # Built beside the tests that need no busy cores; only the game itself.
    ( cmake -S "$source_dir" -B "$asan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
          -DDESKHUNT_SANITIZE=ON && cmake --build "$asan_build" -j"$jobs" --target deskhunt ) \
        >"$scratch/asan-build.log" 2>&1 &
    asan_builder=$!
fi

if [ -z "$sweeps_only" ]; then
    echo "=== the server goes and comes back"
    comes_back pipewire
    comes_back pulseaudio
    appears_later
fi

echo "=== sweeps under pipewire-pulse, $runs runs of ${seconds} s, other cores busy, a recorder on the sink"
for run in $(seq "$runs"); do sweep_run "sweeps-$run" "$deskhunt"; done
if [ -n "$sanitizer" ]; then
    if wait "$asan_builder"; then
        export ASAN_OPTIONS=detect_leaks=1
        export LSAN_OPTIONS=suppressions=$source_dir/tests/qt/lsan.supp:print_suppressions=0
        sweep_run "sweeps-sanitizers" "$asan_build/platform/qt/deskhunt"
    else
        fail "the sanitizer build failed:"
        tail -30 "$scratch/asan-build.log"
    fi
fi

echo "test_pipewire: $passes passed, $failures failed ($(( SECONDS - stage_start )) s)"
exit $((failures > 0))
