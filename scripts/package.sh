#!/usr/bin/env bash
# Installs what is missing, builds Zuvtone and packs it as a Debian package
# (build/zuvtone_<version>_amd64.deb); prints the package's path.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"
"$top/scripts/build.sh"

build=${ZUV_BUILD_DIR:-$top/build}
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
ls "$build"/zuvtone_*_amd64.deb
