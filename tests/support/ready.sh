# Sourced by the test scripts that start a helper which writes "ready" to
# its output once it is up (tests/support/desktop_window.cpp,
# tests/support/virtual_pointer.c).
#
# wait_for_ready FILE: waits up to 5 s for "ready" in FILE; status 1 if it
# never comes.
wait_for_ready() {
    local _
    for _ in $(seq 100); do
        grep -q ready "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}
