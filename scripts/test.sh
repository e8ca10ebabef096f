#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (unit, gui,
# audio, web) inside the private test environment. Extra arguments go to ctest
# (for example: -L unit, or -R Settings). ZUV_SOUND_SERVERS names the servers
# the audio tests run on; the first one runs everything, each further one the
# audio label again (default: PulseAudio, then PipeWire's Pulse server).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"
"$top/scripts/build.sh"

build=${ZUV_BUILD_DIR:-$top/build}
cd "$build"
read -r -a servers <<<"${ZUV_SOUND_SERVERS:-pulseaudio pipewire}"

# Audio and window tests measure real time on a small shared machine: a test
# that fails is run once more, and fails the run only when it fails again.
status=0
ZUV_SOUND_SERVER=${servers[0]} "$top/scripts/test-env.sh" \
    ctest --output-on-failure --timeout 300 --repeat until-pass:2 "$@" || status=1
for server in "${servers[@]:1}"; do
    echo "=== audio tests on $server"
    ZUV_SOUND_SERVER=$server "$top/scripts/test-env.sh" \
        ctest --output-on-failure --timeout 300 --repeat until-pass:2 -L audio "$@" || status=1
done
exit $status
