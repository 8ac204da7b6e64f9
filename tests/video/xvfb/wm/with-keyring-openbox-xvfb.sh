#!/usr/bin/env bash
# Runs a test on a private X server managed by openbox (the mining panel's
# wrapper: focus, the active window and _NET_WM_STATE_FULLSCREEN as on a
# desktop) inside a private D-Bus session with a fresh keyring. The
# command's exit status is passed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../support/with-keyring.sh" "$here/../../../mining/xvfb/panel/with-openbox-xvfb.sh" "$@"
