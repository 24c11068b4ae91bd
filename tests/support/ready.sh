# Sourced by the test scripts that start a helper which writes "ready" to
# its output once it is up (tests/support/desktop_window.cpp,
# tests/support/virtual_pointer.c).
#
# wait_for_ready FILE: waits up to 30 s for "ready" in FILE; status 1 if it
# never comes. Generous: with the test stages side by side a helper can take
# more than 5 s to show its first window.
wait_for_ready() {
    local _
    for _ in $(seq 600); do
        grep -q ready "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}
