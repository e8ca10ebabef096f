#!/usr/bin/env bash
# Builds Zuvtone with sanitizers in a build folder of its own and runs the
# unit, audio and window tests there (inside scripts/test-env.sh):
#
#   scripts/sanitize.sh address [ctest args...]   ASan + UBSan (build-address/)
#   scripts/sanitize.sh thread  [ctest args...]   TSan        (build-thread/)
#
# Every report is written to <build>/sanitizer-reports/; the script prints
# their summaries and fails when there is any. Suppressions (reports shown to
# come from JUCE or system libraries, each with its reason) are in
# scripts/sanitizers/. The fuzz targets are left out (they have their own build).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
shift || true
supp="$top/scripts/sanitizers"

case "$mode" in
    address) flags="-fsanitize=address,undefined -fno-omit-frame-pointer" ;;
    thread)  flags="-fsanitize=thread" ;;
    *) echo "usage: scripts/sanitize.sh address|thread [ctest args...]" >&2; exit 2 ;;
esac

build=${ZUV_SANITIZE_BUILD_DIR:-$top/build-$mode}
if [ ! -f "$build/build.ninja" ]; then
    # -O1 and line tables only: about half the compile time of -O2 -g, and the
    # reports still name file and line.
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_BUILD_FUZZ=OFF \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="$flags" \
        >/dev/null || exit 1
fi
ZUV_BUILD_DIR="$build" "$top/scripts/build.sh" || exit 1

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:suppressions=$supp/ubsan.supp"
# The crash tests kill a saver over and over; a sanitized saver starts slowly,
# so fewer kills here (scripts/killtest.sh runs the long ones).
export ZUV_KILLS=${ZUV_KILLS:-10}
# The plug-in scan tests load a fixture that raises SIGSEGV on purpose in the
# scanning child; TSan leaves crashes to the test (ASan reports real ones).
export TSAN_OPTIONS="handle_segv=0:log_path=$reports/tsan:suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4"

cd "$build"
"$top/scripts/test-env.sh" ctest --output-on-failure --timeout 900 --repeat until-pass:2 \
    -L 'unit|audio|gui' -E '^fuzz\.' "$@"
tests=$?

count=$(find "$reports" -type f | wc -l)
if [ "$count" -gt 0 ]; then
    echo "=== $count sanitizer report(s) in $reports:"
    grep -h 'SUMMARY' "$reports"/* | sort | uniq -c | sort -rn | head -n 40
    exit 1
fi
echo "=== no sanitizer reports (tests: $([ $tests -eq 0 ] && echo passed || echo 'some failed'))"
exit $tests
