#!/usr/bin/env bash
# Runs a test on a private X server (Xvfb, on the display number the server
# reports, tests/support/with-xvfb-display.sh) with two
# X screens: 1280×1024 (the default one) and 800×600. Xvfb cannot make two
# RandR monitors of one screen, and Qt 6 reads no Xinerama layout. The
# session is an X11 one whatever the caller's is. The command's exit status
# is passed on.
set -euo pipefail
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../support/with-xvfb-display.sh" -screen 0 1280x1024x24 -screen 1 800x600x24 -nolisten tcp -- "$@"
