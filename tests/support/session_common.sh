# Sourced by the headless session scripts (wayland_session.sh,
# gnome_session.sh, kde_session.sh): what they share, beside the waits of
# tests/support/lib.sh.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# session_as_user USER INNER_VARIABLE NETWORK SCRIPT ARGS...
# Run as root: makes USER (once) and a folder for the session under
# /var/tmp, then runs SCRIPT ARGS again as USER, with INNER_VARIABLE set to
# that folder, in namespaces of the session's own: a /tmp of its own (the
# session's files live under /var/tmp, which it shares with the caller),
# its processes in a PID namespace, which the kernel empties when this ends
# (nothing of the session outlives it: no process, no mount), and with
# NETWORK "own" a network namespace too, so that its X servers' abstract
# sockets clash with no other X server here. Exits with SCRIPT's status,
# once the folder is removed.
session_as_user() {
    local user=$1 inner=$2 network=$3 base script
    shift 3
    (
        flock 9
        id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$user"
    ) 9>"/var/lock/$user-user.lock"
    base=$(mktemp -d "/var/tmp/$user.XXXXXX")
    chmod 755 "$base"
    chown "$user:" "$base"
    script=$(readlink -f "$1")
    shift
    # The socket folders of X and ICE made by root, as mutter wants them.
    unshare --mount --propagation private --pid --fork --mount-proc --kill-child \
        $([ "$network" = own ] && echo --net) -- /bin/bash -c '
        mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
        mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix
        user=$0 inner=$1 base=$2
        shift 2
        exec runuser -u "$user" -- env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
            "$inner=$base" "$@"' "$user" "$inner" "$base" "$script" "$@" &
    local session=$! status
    # unshare ignores TERM and INT while it waits; killed, it takes the
    # namespaces with it.
    trap 'kill -KILL "$session" 2>/dev/null' TERM INT HUP
    wait "$session"
    status=$?
    # A signal ends the wait early: then the session is gone once unshare is.
    while kill -0 "$session" 2>/dev/null; do wait "$session"; status=$?; done
    rm -rf "$base"
    exit $status
}

# Whether NAME has an owner on the session bus.
has_owner() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# Ends the processes of the array `pids`, newest first, and waits for them:
# the compositor, started first, goes last, so that no client sees it go.
stop_pids() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}

# The version of the installed KWin for Wayland (as "6.3.6"), from its
# package; nothing when it is not installed.
kwin_version() {
    local version
    version=$(dpkg-query -W -f='${Version}' kwin-wayland 2>/dev/null) || return 0
    version=${version#*:}
    echo "${version%%[-+~]*}"
}

# Why a headless KWin cannot take the screenshots that KDE's portal asks it
# for on this machine, as one sentence (status 0); status 1 when it can.
# KWin 6 composes with OpenGL only on a buffer device (GBM) that it opens on
# a DRM render node (its virtual backend; the nested ones find theirs through
# DRI3 or the host's dmabuf device), whatever KWIN_COMPOSE asks for; without
# one it composes with QPainter, under which it loads no screenshot effect,
# and the effect is what answers KWin's screenshot interface. KWin 5 could
# make its OpenGL context on llvmpipe without any device.
kde_no_screenshots() {
    local version major
    version=$(kwin_version)
    major=${version%%.*}
    [[ $major =~ ^[0-9]+$ ]] && [ "$major" -ge 6 ] || return 1
    compgen -G '/dev/dri/renderD*' >/dev/null && return 1
    echo "KWin $version composes with OpenGL only on a DRM render node and this machine has none" \
        "(/dev/dri): with QPainter it has no screenshot effect, so KDE's portal can take no screenshot"
}
