#!/usr/bin/env bash
# Builds Zuvtone with sanitizers in a build folder of its own and runs the
# unit, audio and window tests there (inside scripts/test-env.sh):
#
#   scripts/sanitize.sh address [ctest args...]   ASan + UBSan (build-address/)
#   scripts/sanitize.sh thread  [ctest args...]   TSan        (build-thread/)
#
# ZUV_SANITIZE_TARGETS (Ninja targets) builds only what the chosen tests need,
# e.g. "engine_audio_tests engine_unit_tests ZuvDenoise ZuvVoiceChanger".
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
# shellcheck disable=SC2086 # a list of targets
ZUV_BUILD_DIR="$build" "$top/scripts/build.sh" ${ZUV_SANITIZE_TARGETS:-} || exit 1

reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=0:detect_odr_violation=0:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:suppressions=$supp/ubsan.supp"   # log_path: see below
# The crash tests kill a saver over and over; a sanitized saver starts slowly,
# so fewer kills here (scripts/killtest.sh runs the long ones).
export ZUV_KILLS=${ZUV_KILLS:-10}
export TSAN_OPTIONS="log_path=$reports/tsan:suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4"

# Debian's ZamVerb loads FFTW, which keeps its planner in static storage until
# the process ends; when the host unloads the plug-in, FFTW goes with it and
# LeakSanitizer finds the planner's blocks unreferenced (frames in an unloaded
# module, so no suppression can name them). Kept loaded, they are reachable and
# nothing is reported. Preloading a library ahead of the ASan runtime is why
# the link order check is off above. (grep reads all of ldconfig's list: with
# -q it could stop early, and pipefail would count the broken pipe as a miss.)
preload=()
if [ "$mode" = address ] && ldconfig -p | grep 'libfftw3f\.so\.3 ' >/dev/null; then
    preload=(env LD_PRELOAD=libfftw3f.so.3)
fi

cd "$build"
"$top/scripts/test-env.sh" "${preload[@]}" ctest --output-on-failure --timeout 900 --repeat until-pass:2 \
    -L 'unit|audio|gui' -E '^fuzz\.' "$@"
tests=$?

# GCC's UBSan runtime writes to standard error whatever log_path says, so its
# reports are taken from the tests' output (programs the tests start share it).
grep -h -A6 'runtime error:' "$build"/Testing/Temporary/LastTest*.log >"$reports/ubsan.output" 2>/dev/null
if [ -s "$reports/ubsan.output" ]; then
    echo "SUMMARY: UndefinedBehaviorSanitizer: $(grep -c 'runtime error:' "$reports/ubsan.output") report(s) in the tests' output" \
        >>"$reports/ubsan.output"
else
    rm -f "$reports/ubsan.output"
fi

# The plug-in scan tests load a fixture that raises SIGSEGV in its entry point
# on purpose (the scanning child must die, not the program); such reports are
# set aside, every other crash counts.
mkdir -p "$reports/intended"
for report in "$reports"/asan.* "$reports"/tsan.*; do
    [ -f "$report" ] && grep -q 'VSTPluginMain .*Plugins/BadPlugins/BadPlugin\.c' "$report" \
        && mv "$report" "$reports/intended/"
done
intended=$(find "$reports/intended" -type f | wc -l)
[ "$intended" -gt 0 ] && echo "=== $intended report(s) of the scan fixture's intended crash set aside"

count=$(find "$reports" -maxdepth 1 -type f | wc -l)
if [ "$count" -gt 0 ]; then
    echo "=== $count sanitizer report(s) in $reports:"
    find "$reports" -maxdepth 1 -type f -exec grep -h 'SUMMARY' {} + | sort | uniq -c | sort -rn | head -n 40
    exit 1
fi
echo "=== no sanitizer reports (tests: $([ $tests -eq 0 ] && echo passed || echo 'some failed'))"
exit $tests
