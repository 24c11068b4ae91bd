# wait_for_ready, for the scripts that source it from here: it lives in
# tests/support/lib.sh with the other waits.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
