#!/usr/bin/env bash
# Installs what is missing, builds Zuvtone and runs it on its own data folder
# ($ZUV_HOME, default ~/.local/share/zuvtone) with a service configuration
# for local addresses. Without an X display it starts a virtual one, saves a
# screenshot of the main window and keeps running until interrupted (Ctrl+C).
# Without a reachable sound server (PulseAudio or PipeWire's Pulse server) it
# starts a private one with fake hardware, so that the engine can run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"
"$top/scripts/build.sh" Zuvtone zuvtool

build=${ZUV_BUILD_DIR:-$top/build}
export ZUV_HOME=${ZUV_HOME:-$HOME/.local/share/zuvtone}
mkdir -p "$ZUV_HOME"

if [ ! -f "$ZUV_HOME/zuv-service.dat" ]; then
    site=${ZUV_SITE:-http://127.0.0.1:8421/}
    "$build/Source/zuvtool" config-write "$site" "${site}news" "${site}account" >/dev/null
    echo "Service configuration for $site written to $ZUV_HOME"
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    if pactl info >/dev/null 2>&1; then
        exec "$build/Source/Zuvtone"
    fi

    echo "No sound server: starting a private PulseAudio with fake hardware (a silent sink as speakers, a test tone as microphone)."
    pulse_work=$(mktemp -d /tmp/zuv-pulse.XXXXXX)
    source "$top/scripts/pulse-env.sh"
    stop_pulse() {
        kill -TERM "$ZUV_PULSE_PID" 2>/dev/null || true
        wait "$ZUV_PULSE_PID" 2>/dev/null || true
        rm -rf "$pulse_work"
    }
    trap stop_pulse EXIT
    zuv_start_pulse "$pulse_work" || echo "The private sound server did not start; the engine will not run." >&2
    "$build/Source/Zuvtone"
    exit $?
fi

echo "No X display: starting Zuvtone on a virtual display (Xvfb) with a private sound server (fake hardware)."
shot=${ZUV_SCREENSHOT:-$ZUV_HOME/screenshot.png}
cat >"$ZUV_HOME/.run-headless.sh" <<INNER
set -u
"$build/Source/Zuvtone" & program=\$!
trap 'kill -TERM \$program 2>/dev/null; wait \$program' INT TERM
for _ in \$(seq 100); do
    xdotool search --onlyvisible --name Zuvtone >/dev/null 2>&1 && break
    kill -0 \$program 2>/dev/null || { wait \$program; exit \$?; }
    sleep 0.2
done
sleep 1
import -window root "$shot" && echo "Screenshot of the main window: $shot"
echo "Zuvtone is running (display \$DISPLAY). Press Ctrl+C to stop."
wait \$program
INNER
exec "$top/scripts/test-env.sh" bash "$ZUV_HOME/.run-headless.sh"
