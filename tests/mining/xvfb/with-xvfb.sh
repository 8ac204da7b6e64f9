#!/usr/bin/env bash
# Runs a test on a private X server (Xvfb, on a free display number) inside
# the keyring fixture, so window tests paint through the real xcb platform
# and keep their token in a private Secret Service. The command's exit
# status is passed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../support/with-keyring.sh" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
