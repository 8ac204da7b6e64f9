#!/usr/bin/env bash
# Runs a test inside a private D-Bus session with a fresh gnome-keyring that
# serves the Secret Service, in a temporary HOME, so keychain tests use the
# real store and never touch the user's own keyring. The command's exit
# status is passed on; the keyring daemon is stopped and the temporary HOME
# removed afterwards.
#
# With --keep-display as the first argument (tools/run-sample-account.sh),
# the command keeps the user's display: DISPLAY and WAYLAND_DISPLAY stay,
# XAUTHORITY is resolved before HOME changes (~/.Xauthority when unset) and
# a relative WAYLAND_DISPLAY is made absolute before XDG_RUNTIME_DIR changes.
# Without it, tests never see a display.
set -euo pipefail
keep_display=false
if [ "${1:-}" = "--keep-display" ]; then
    keep_display=true
    shift
    if [ -z "${XAUTHORITY:-}" ] && [ -n "${HOME:-}" ] && [ -f "$HOME/.Xauthority" ]; then
        export XAUTHORITY="$HOME/.Xauthority"
    fi
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
        export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    fi
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$keep_display" || unset DISPLAY WAYLAND_DISPLAY
# Not exec: this shell stays to remove the temporary HOME when the session ends.
status=0
dbus-run-session -- bash -c '
    set -euo pipefail
    # In the foreground, so its pid is known and it can be stopped when the
    # command ends (a daemon left behind would outlive the session bus).
    printf %s korvanel-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring=$!
    stop() { kill "$keyring" 2>/dev/null || true; wait "$keyring" 2>/dev/null || true; }
    trap stop EXIT
    # Wait until it serves the Secret Service, so the first client does not
    # race it (or start a second daemon through bus activation).
    for _ in $(seq 200); do
        if dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
               org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
            break
        fi
        kill -0 "$keyring" 2>/dev/null || { echo "with-keyring: gnome-keyring-daemon did not start" >&2; exit 1; }
        sleep 0.05
    done
    export GNOME_KEYRING_CONTROL="$XDG_RUNTIME_DIR/keyring"
    "$@"
' with-keyring "$@" || status=$?
exit "$status"
