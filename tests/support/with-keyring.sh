#!/usr/bin/env bash
# Runs a test inside a private D-Bus session with a fresh gnome-keyring that
# serves the Secret Service, in a temporary HOME, so keychain tests use the
# real store and never touch the user's own keyring. The command's exit
# status is passed on; the temporary HOME is removed afterwards.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# Not exec: this shell stays to remove the temporary HOME when the session ends.
status=0
dbus-run-session -- bash -c '
    set -euo pipefail
    eval "$(echo -n korvanel-test | gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    exec "$@"
' with-keyring "$@" || status=$?
exit "$status"
