#!/usr/bin/env bash
# Installs what Korvanel needs, builds the application with the sample-account
# program and starts the main window against a sample account on a local
# stand-in service. The run has a private D-Bus session with its own keyring
# and a temporary HOME, so the sample token and the sample's settings and
# caches never touch the user's own; the display stays the user's.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
korvanel_install_packages
dir="$KORVANEL_ROOT/build/sample"
korvanel_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_BUILD_TESTS=OFF -DKORVANEL_BUILD_BENCH=OFF \
    -DKORVANEL_SANITIZE=OFF -DKORVANEL_BUILD_SAMPLE=ON
exec "$KORVANEL_ROOT/tests/support/with-keyring.sh" --keep-display \
    "$dir/tools/sample-account/korvanel-sample-account" "$@"
