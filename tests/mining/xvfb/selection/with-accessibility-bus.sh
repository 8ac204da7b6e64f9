#!/usr/bin/env bash
# Runs a test on a private X server (Xvfb, on the display number the server
# reports, tests/support/with-xvfb-display.sh) inside a
# private D-Bus session that also serves the accessibility bus: at-spi2-core's
# bus launcher, whose bus starts the registry on the first call. HOME and the
# runtime folder are fresh temporary ones. The command's exit status is passed
# on; the launcher is stopped and the temporary HOME removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS
launcher=/usr/libexec/at-spi-bus-launcher
status=0
dbus-run-session -- "$here/../../../support/with-xvfb-display.sh" -screen 0 1280x1024x24 -nolisten tcp -- bash -c '
    set -euo pipefail
    "$0" --launch-immediately >/dev/null 2>&1 &
    bus=$!
    stop() { kill "$bus" 2>/dev/null || true; wait "$bus" 2>/dev/null || true; }
    trap stop EXIT
    for _ in $(seq 200); do
        if dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
               org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; then
            break
        fi
        kill -0 "$bus" 2>/dev/null || { echo "with-accessibility-bus: the bus launcher did not start" >&2; exit 1; }
        sleep 0.05
    done
    "$@"
' "$launcher" "$@" || status=$?
exit "$status"
