#!/usr/bin/env bash
# Shared set-up of ./run.sh and ./test.sh: installs the Debian packages listed
# in tools/debian-packages.txt (when root), then configures and builds.
set -euo pipefail

KORVANEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KORVANEL_PACKAGES_FILE="$KORVANEL_ROOT/tools/debian-packages.txt"

korvanel_packages() {
    grep -v -e '^\s*#' -e '^\s*$' "$KORVANEL_PACKAGES_FILE" | tr '\n' ' '
}

korvanel_install_packages() {
    local packages missing=()
    packages=$(korvanel_packages)
    for p in $packages; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "Korvanel needs these Debian packages. Install them as root, then run this command again:"
        echo "  sudo apt-get install -y --no-install-recommends $packages"
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# korvanel_build <build dir> <cmake options...>
korvanel_build() {
    local dir="$1"; shift
    # ccache speeds rebuilds up where it is installed; it is not required.
    if command -v ccache >/dev/null 2>&1; then
        set -- -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
    fi
    cmake -S "$KORVANEL_ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$(nproc)"
}
