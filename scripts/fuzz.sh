#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with -fsanitize=fuzzer,address,
# undefined, in a build folder of their own) and runs each of them from its
# seed corpus and kept crashing inputs.
#
#   scripts/fuzz.sh [seconds] [target...]     (default 60 s each, every target)
#
# ZUV_FUZZ_RUNS=N stops each target after N executions instead (the seconds
# are then an upper bound). ZUV_FUZZ_TIMEOUT is the seconds one input may take
# before it counts as a hang (default 60: on a busy machine at nice 19 a 25 ms
# input was seen to take over 10 s). ZUV_FUZZ_NO_BUILD=1 skips the build. New inputs
# found on the way stay in a temporary folder; a crash leaves its input in
# $ZUV_FUZZ_BUILD_DIR/crashes/ (copy it to fuzz/regressions/<target>/ once fixed).
# Prints per target the executions and whether it crashed; exit status 1 when
# any target crashed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZUV_FUZZ_BUILD_DIR:-${ZUV_BUILD_DIR:-$top/build}/fuzz}
seconds=${1:-60}
shift || true

if [ -z "${ZUV_FUZZ_NO_BUILD:-}" ]; then
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
    if [ ! -f "$build/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$top/fuzz" -B "$build" -G Ninja >/dev/null || exit 1
    fi
    # One build at a time on this machine (the same lock as scripts/build.sh).
    ( flock 9; ninja -C "$build" >"$build/last-build.log" 2>&1 ) 9>/tmp/zuv-build.lock \
        || { tail -n 50 "$build/last-build.log"; echo "fuzz build failed"; exit 1; }
fi

if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(grep -E '^[a-z_]+$' "$top/fuzz/targets.txt")
fi

work=$(mktemp -d /tmp/zuv-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/crashes"
status=0
runs=()
[ -n "${ZUV_FUZZ_RUNS:-}" ] && runs=(-runs="$ZUV_FUZZ_RUNS")

for target in "${targets[@]}"; do
    corpus="$work/$target"
    mkdir -p "$corpus"
    inputs=()
    for dir in "$top/fuzz/corpus/$target" "$top/fuzz/regressions/$target"; do
        [ -d "$dir" ] && inputs+=("$dir")
    done
    # The first folder collects what the run finds; the kept ones are only read.
    "$build/fuzz_$target" "$corpus" "${inputs[@]}" -max_total_time="$seconds" "${runs[@]}" \
        -max_len=8192 -timeout="${ZUV_FUZZ_TIMEOUT:-60}" -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" >"$work/$target.log" 2>&1
    result=$?
    executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
    if [ $result -eq 0 ]; then
        echo "$target: ${executions:-?} executions, no crash"
    else
        status=1
        echo "$target: CRASHED after ${executions:-?} executions"
        grep -E 'ERROR|SUMMARY|check failed|==[0-9]+==|#[0-9]+ ' "$work/$target.log" | head -n 30
        ls "$build/crashes/$target-"* 2>/dev/null
    fi
done
exit $status
