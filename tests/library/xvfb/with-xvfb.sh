#!/usr/bin/env bash
# Runs a test on a private X server (Xvfb, on the display number the server
# reports, tests/support/with-xvfb-display.sh), so the library's screens
# paint through the real xcb platform. The command's exit status is passed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../support/with-xvfb-display.sh" -screen 0 1280x1024x24 -nolisten tcp -- "$@"
