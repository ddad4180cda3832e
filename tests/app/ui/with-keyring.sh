#!/bin/sh
# Runs a test program inside a D-Bus session of its own with a fresh GNOME
# keyring, unlocked with a test password, in a temporary home. When the
# keyring cannot be started the program still runs and is told why, so it
# can skip its tests with that reason.
#   with-keyring.sh PROGRAM [ARGS...]
program=$1
shift
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    KX_KEYRING_SKIP="dbus-run-session or gnome-keyring-daemon is not installed (Debian: dbus, gnome-keyring)" \
        exec "$program" "$@"
fi
home=$(mktemp -d) || exit 1
mkdir -m 700 "$home/run"
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run \
dbus-run-session -- sh -c '
    served() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
    }
    if printf "%s" "kestrix-test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
        # The daemon goes to the background and takes its bus name shortly after.
        tries=0
        until served || [ $tries -ge 200 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
    fi
    if served; then
        export KX_KEYRING_READY=1
    else
        export KX_KEYRING_SKIP="gnome-keyring-daemon did not start a secret service in this D-Bus session"
    fi
    exec "$@"
' sh "$program" "$@"
