#!/usr/bin/env bash
# Runs a command on a private X server: Xvfb with the given server
# arguments, on a display number the server picks and reports itself
# (-displayfd), so tests started at the same moment never race for one
# number, as they do when a number is chosen from lock files before the
# server starts. Connections need the cookie of a fresh authority file.
# DISPLAY and XAUTHORITY are set for the command; the server is stopped
# afterwards. The command's exit status is passed on.
#
#   with-xvfb-display.sh -screen 0 1280x1024x24 -nolisten tcp -- command...
set -euo pipefail
server_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    server_args+=("$1")
    shift
done
if [ $# -lt 2 ]; then
    echo "usage: with-xvfb-display.sh [Xvfb arguments] -- command [arguments]" >&2
    exit 2
fi
shift
dir=$(mktemp -d)
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop EXIT
cookie=$(mcookie)
# The server accepts the cookie whatever display number an entry names.
: >"$dir/server-auth"
xauth -q -f "$dir/server-auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$dir/display"
Xvfb -displayfd 3 -auth "$dir/server-auth" "${server_args[@]}" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
server=$!
# The server writes its number once it accepts connections; it closes the
# pipe without one when it fails to start.
number=
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
    echo "with-xvfb-display: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2 || true
    exit 1
fi
export DISPLAY=":$number" XAUTHORITY="$dir/auth"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
status=0
"$@" || status=$?
exit "$status"
