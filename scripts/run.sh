#!/usr/bin/env bash
# Installs what is missing, builds Zuvtone and runs it on its own data folder
# ($ZUV_HOME, default ~/.local/share/zuvtone) together with the reference web
# service on loopback (port $ZUV_SERVICE_PORT, default 8421; its data in
# $ZUV_SERVICE_DATA, default ~/.local/share/zuv-service), and a service
# configuration pointing at it (the embedded default). A configuration that
# points elsewhere (zuvtool config-write) is left alone. Without an X display it starts a virtual one, saves a
# screenshot of the main window and keeps running until interrupted (Ctrl+C).
# Without a reachable sound server (PulseAudio or PipeWire's Pulse server) it
# starts a private one with fake hardware, so that the engine can run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/deps.sh"
"$top/scripts/build.sh" Zuvtone zuvtool zuv-service

build=${ZUV_BUILD_DIR:-$top/build}
export ZUV_HOME=${ZUV_HOME:-$HOME/.local/share/zuvtone}
mkdir -p "$ZUV_HOME"

# --- the reference web service on loopback --------------------------------------
service_port=${ZUV_SERVICE_PORT:-8421}
site="http://127.0.0.1:$service_port"
service_data=${ZUV_SERVICE_DATA:-$HOME/.local/share/zuv-service}
service_pid=""
stop_service() {
    if [ -n "$service_pid" ]; then
        kill -TERM "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
}
trap stop_service EXIT
rm -f "$service_data/service-url"
# The first start prints the demo account's name and password once.
"$build/Service/zuv-service" --address 127.0.0.1 --port "$service_port" --data "$service_data" &
service_pid=$!
for _ in $(seq 200); do
    [ -s "$service_data/service-url" ] && break
    kill -0 "$service_pid" 2>/dev/null || { service_pid=""; break; }
    sleep 0.05
done
[ -n "$service_pid" ] || echo "The web service did not start (is port $service_port taken? ZUV_SERVICE_PORT picks another)." >&2

# The embedded default: written when there is no configuration or when it points at this local service.
configured=$("$build/Source/zuvtool" config-read 2>/dev/null | sed -n 's/^site: //p' || true)
if [ -z "$configured" ] || [ "${configured%/}" = "$site" ]; then
    key=()
    [ -s "$service_data/service-key.pub" ] && key=(--public-key "$(cat "$service_data/service-key.pub")")
    "$build/Source/zuvtool" config-write "$site" "$site/news" "$site" "${key[@]}" >/dev/null
    echo "Service configuration for $site written to $ZUV_HOME"
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    if pactl info >/dev/null 2>&1; then
        "$build/Source/Zuvtone"
        exit $?
    fi

    echo "No sound server: starting a private PulseAudio with fake hardware (a silent sink as speakers, a test tone as microphone)."
    pulse_work=$(mktemp -d /tmp/zuv-pulse.XXXXXX)
    source "$top/scripts/pulse-env.sh"
    stop_pulse() {
        kill -TERM "$ZUV_PULSE_PID" 2>/dev/null || true
        wait "$ZUV_PULSE_PID" 2>/dev/null || true
        rm -rf "$pulse_work"
        stop_service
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
"$top/scripts/test-env.sh" bash "$ZUV_HOME/.run-headless.sh"
