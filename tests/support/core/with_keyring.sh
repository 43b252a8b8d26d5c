#!/bin/sh
# Runs a command against a keychain of its own: a private session bus
# (dbus-run-session) on which a gnome-keyring daemon serves
# org.freedesktop.secrets, with an unlocked "login" keyring as the default
# collection, so that writing needs no prompt.
#
#   with_keyring.sh <program> [arguments...]
#
# Everything lives in a temporary folder that is removed afterwards: HOME,
# the XDG folders and the runtime folder point into it, so the daemon neither
# reaches nor starts the developer's own keyring. The command sees
# VX_REAL_KEYCHAIN=1 and VX_KEYRING_PID (the daemon's process id).
set -eu

if [ "${1:-}" != "--on-bus" ]; then
    [ $# -ge 1 ] || { echo "usage: $0 <program> [arguments...]" >&2; exit 2; }
    tmp="$(mktemp -d "${TMPDIR:-/tmp}/vx-keyring.XXXXXX")"
    trap 'rm -rf "$tmp"' EXIT
    mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
    chmod 700 "$tmp/runtime"
    # The daemon finds a running daemon through GNOME_KEYRING_CONTROL or
    # $XDG_RUNTIME_DIR/keyring; both must lead nowhere but here. Without a
    # display, a prompt cannot show and is dismissed at once.
    rc=0
    env -u GNOME_KEYRING_CONTROL -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
        -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u KDE_SESSION_VERSION \
        HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
        XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" \
        dbus-run-session -- sh "$0" --on-bus "$@" || rc=$?
    exit "$rc"
fi
shift

# --unlock reads the password from standard input; on a new HOME the daemon
# creates the "login" keyring with it, unlocked, and the "default" alias
# points to it.
printf '%s' vorlitrex | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
daemon=$!
stop_daemon() {
    # A test may have stopped the daemon (SIGSTOP); a stopped process would
    # outlive the bus.
    kill -CONT "$daemon" 2>/dev/null || true
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
}
trap stop_daemon EXIT

# The daemon takes the bus name a moment after it starts; a client that came
# first would have the bus start a second daemon.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
        # A machine that cannot run the daemon skips the tests (ctest's skip code).
        echo "with_keyring.sh: the keyring daemon did not start" >&2
        exit 77
    fi
    sleep 0.1
done

# Under AddressSanitizer, freed memory is scribbled over: the keychain
# libraries are not instrumented, and a callback of theirs into a deleted job
# would otherwise read memory that only looks intact, and go unnoticed.
asan="max_free_fill_size=1048576:${ASAN_OPTIONS:-}"
rc=0
VX_REAL_KEYCHAIN=1 VX_KEYRING_PID="$daemon" ASAN_OPTIONS="$asan" "$@" || rc=$?
exit "$rc"
