#!/usr/bin/env bash
# Installs what Korvanel needs, builds it with the test suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors),
# builds everything once more optimised, and runs every test.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
korvanel_install_packages
dir="$KORVANEL_ROOT/build/test"
korvanel_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_BUILD_TESTS=ON -DKORVANEL_BUILD_BENCH=ON \
    -DKORVANEL_SANITIZE=ON -DKORVANEL_WERROR=ON
# The same tree optimised (warnings as errors too): the product, the tests,
# the benchmarks and the sample program must build as users and benchmarks
# run them, not only in the debug configuration.
korvanel_build "$KORVANEL_ROOT/build/release-check" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANEL_BUILD_TESTS=ON \
    -DKORVANEL_BUILD_BENCH=ON -DKORVANEL_BUILD_SAMPLE=ON -DKORVANEL_WERROR=ON
# Layout of every file and clang-tidy on the changed lines (tools/check-style.sh).
"$KORVANEL_ROOT/tools/check-style.sh" --build "$dir"
cd "$dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
