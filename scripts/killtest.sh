#!/usr/bin/env bash
# The long crash tests: every user data file saved over and over while being
# killed (SIGKILL) at random moments, 1000 times per file by default, then
# kills during the engine's switch-on and switch-off on each sound server, of
# zuvtool engine and of the program with its window.
#
#   scripts/killtest.sh [kills per file] [engine kills per phase] [program kills per phase]
#
# Uses the build in $ZUV_BUILD_DIR (default ./build); build it first.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZUV_BUILD_DIR:-$top/build}
status=0

ZUV_KILLS=${1:-1000} "$build/tests/App/app_unit_tests" --gtest_filter='*UserFileKills.*' || status=1

for server in ${ZUV_SOUND_SERVERS:-pulseaudio pipewire}; do
    echo "=== engine kills on $server"
    ZUV_SOUND_SERVER=$server ZUV_ENGINE_KILLS=${2:-25} ZUV_GUI_ENGINE_KILLS=${3:-10} "$top/scripts/test-env.sh" \
        "$build/tests/SystemDevices/system_devices_audio_tests" \
        --gtest_filter='SwitcherAudioTest.Kills*' || status=1
done
exit $status
