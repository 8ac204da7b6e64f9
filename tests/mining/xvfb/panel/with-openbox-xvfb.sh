#!/usr/bin/env bash
# Runs a test on a private X server (Xvfb, on the display number the server
# reports, tests/support/with-xvfb-display.sh; one
# 1280×1024 screen) managed by openbox, so focus, stacking, the active
# window and the sticky state work as on a desktop. The window manager is
# started first, and the test only once openbox owns the screen's window
# manager selection ($KORVANEL_WM_WAITER waits for it). HOME is a fresh
# temporary folder. The command's exit status is passed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
status=0
"$here/../../../support/with-xvfb-display.sh" -screen 0 1280x1024x24 -nolisten tcp -- bash -c '
    set -euo pipefail
    openbox --sm-disable >"$HOME/openbox.log" 2>&1 &
    wm=$!
    stop() { kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; }
    trap stop EXIT
    if ! "$KORVANEL_WM_WAITER"; then
        echo "with-openbox-xvfb: openbox did not take the screen" >&2
        cat "$HOME/openbox.log" >&2
        exit 1
    fi
    "$@"
' bash "$@" || status=$?
exit "$status"
