#!/usr/bin/env bash
# Runs a test on a private X server managed by openbox (../panel) inside a
# private D-Bus session with a fresh keyring (tests/support): the whole
# application's mining road, signed in to the sample account. The command's
# exit status is passed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../support/with-keyring.sh" "$here/../panel/with-openbox-xvfb.sh" "$@"
