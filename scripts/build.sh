#!/usr/bin/env bash
# Configures and builds Zuvtone (Ninja, ccache). Arguments are Ninja targets;
# none builds everything. The build folder is $ZUV_BUILD_DIR or ./build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZUV_BUILD_DIR:-$top/build}

# juce_core uses __DATE__; without this ccache never hits.
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# One build at a time per build folder; builds of other checkouts run beside it.
# ZUV_JOBS limits the compile jobs (default: Ninja's own choice).
exec 9>"$build/.build.lock"
flock 9
jobs=()
[ -n "${ZUV_JOBS:-}" ] && jobs=(-j "$ZUV_JOBS")

echo "Building in $build ..."
set +e
ninja -C "$build" "${jobs[@]}" "$@" >"$build/last-build.log" 2>&1
status=$?
set -e
if [ $status -ne 0 ]; then
    # The failing steps with their compiler messages; the whole log stays in the build folder.
    grep -vE '^\[[0-9]+/[0-9]+\] (Building|Linking|Generating|Re-checking)|^ninja: Entering' "$build/last-build.log" | tail -n 200
    echo "Build failed (full log: $build/last-build.log)"
fi
exit $status
