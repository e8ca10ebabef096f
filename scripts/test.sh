#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, gui,
# audio, web) inside the private test environment. Extra arguments go to ctest
# (for example: -L unit, or -R Settings).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"
"$top/scripts/build.sh"

build=${ZUV_BUILD_DIR:-$top/build}
cd "$build"
# Audio and window tests measure real time on a small shared machine: a test
# that fails is run once more, and fails the run only when it fails again.
"$top/scripts/test-env.sh" ctest --output-on-failure --timeout 300 --repeat until-pass:2 "$@"
