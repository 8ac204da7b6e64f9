#!/usr/bin/env bash
# Installs what Korvanel needs, builds it and starts it.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
korvanel_install_packages
korvanel_build "$KORVANEL_ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_BUILD_TESTS=OFF
exec "$KORVANEL_ROOT/build/release/src/app/korvanel" "$@"
