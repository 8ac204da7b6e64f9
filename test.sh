#!/usr/bin/env bash
# Installs what Korvanel needs, builds it with the test suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors) and
# runs every test.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
korvanel_install_packages
dir="$KORVANEL_ROOT/build/test"
korvanel_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_BUILD_TESTS=ON -DKORVANEL_BUILD_BENCH=ON \
    -DKORVANEL_SANITIZE=ON -DKORVANEL_WERROR=ON
# Layout of every file and clang-tidy on the changed lines (tools/check-style.sh);
# enabled once the tree is formatted:
# "$KORVANEL_ROOT/tools/check-style.sh" --build "$dir"
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
