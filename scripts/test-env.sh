#!/usr/bin/env bash
# Runs a command inside the test environment: a private X display (Xvfb with
# openbox), a D-Bus session, a private PulseAudio server with fake hardware
# (a null sink as speakers, a 1 kHz tone as microphone; scripts/pulse-env.sh)
# and a JACK server on the dummy backend. Everything is started fresh, on private sockets, and
# stopped by PID afterwards.
#
#   scripts/test-env.sh <command> [args...]
#
# ZUV_SOUND_SERVER=pipewire runs PipeWire's Pulse server in place of PulseAudio.
#
# Exported to the command: DISPLAY, PULSE_SERVER, XDG_RUNTIME_DIR, ZUV_TEST_ENV=1, ZUV_SOUND_SERVER,
# ZUV_FAKE_SPEAKERS=fake_speakers, ZUV_FAKE_MIC=fake_mic, JACK_DEFAULT_SERVER.
# When the reference web service is built (Service/zuv-service in the current
# folder or the build folder), it runs on a free loopback port with a fresh data
# folder: ZUV_SERVICE_URL (http://127.0.0.1:PORT), ZUV_SERVICE_PORT,
# ZUV_SERVICE_USER and ZUV_SERVICE_PASSWORD (its demo account),
# ZUV_SERVICE_PUBKEY (hex, for the service configuration), ZUV_SERVICE_DATA.
set -uo pipefail

# Each environment gets a /dev/shm of its own (a private mount namespace, where
# the system allows one): JACK names a client's socket there after the client
# alone, not its server, so two environments on one machine whose clients share
# a name (JUCE's device scan, jack_wait, the engine) took each other's sockets
# and their JACK tests failed. Whatever the tests leave there goes with it.
if [ -z "${ZUV_TEST_ENV_PRIVATE_SHM:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
    export ZUV_TEST_ENV_PRIVATE_SHM=1
    exec unshare --mount --propagation private /bin/sh -c \
        'mount -t tmpfs -o mode=1777 zuv-test-shm /dev/shm || echo "test-env: /dev/shm is shared with the machine" >&2
         exec "$0" "$@"' "$0" "$@"
fi

work=$(mktemp -d /tmp/zuv-env.XXXXXX)
pids=()

stop_all() {
    # What the command left behind goes first: a program started by a test
    # that was killed (a timeout) would otherwise run on, and answer the next
    # start that uses the same program folder in its place.
    for proc in /proc/[0-9]*; do
        grep -qzx "ZUV_TEST_ENV_ID=$work" "$proc/environ" 2>/dev/null && kill -KILL "${proc#/proc/}" 2>/dev/null
    done
    for (( i=${#pids[@]}-1; i>=0; i-- )); do
        kill -TERM "${pids[$i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# --- X display -------------------------------------------------------------
exec 7<> "$work/displayfd"
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    display=$(head -n1 "$work/displayfd" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.05
done
if [ -z "${display:-}" ] || ! kill -0 "${pids[0]}" 2>/dev/null; then
    echo "test-env: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$display"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

# --- Sound server with fake hardware -------------------------------------------
# ZUV_SOUND_SERVER=pulseaudio (default) or pipewire (PipeWire's Pulse server,
# scripts/pipewire-env.sh); the tests see which one in ZUV_SOUND_SERVER.
export XDG_RUNTIME_DIR="$work/runtime"
export ZUV_SOUND_SERVER=${ZUV_SOUND_SERVER:-pulseaudio}
case "$ZUV_SOUND_SERVER" in
    pipewire)
        source "$(dirname "$0")/pipewire-env.sh"
        zuv_start_pipewire "$work"
        status=$?
        pids+=("${ZUV_PIPEWIRE_PIDS[@]}")
        ;;
    pulseaudio)
        source "$(dirname "$0")/pulse-env.sh"
        zuv_start_pulse "$work"
        status=$?
        pids+=("$ZUV_PULSE_PID")
        ;;
    *)
        echo "test-env: unknown ZUV_SOUND_SERVER '$ZUV_SOUND_SERVER' (pulseaudio or pipewire)" >&2; exit 2 ;;
esac
if [ $status -ne 0 ]; then
    echo "test-env: the $ZUV_SOUND_SERVER server did not start (tests that need it will fail)" >&2
fi

# --- JACK on the dummy backend -------------------------------------------------
export JACK_DEFAULT_SERVER="zuv-test-$$"
if command -v jackd >/dev/null; then
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    # jackd takes clients before its driver has registered the hardware
    # ports, and a client that looks then finds no JACK devices at all: wait
    # for the server, then for its "system" ports. On a loaded machine that
    # takes seconds, so the bounds are generous.
    jack_ready=no
    if command -v jack_wait >/dev/null && command -v jack_lsp >/dev/null \
        && jack_wait -s "$JACK_DEFAULT_SERVER" -n "zuv-test-env-wait" -w -t 30 >/dev/null 2>&1; then
        for _ in $(seq 300); do
            if jack_lsp -s "$JACK_DEFAULT_SERVER" 2>/dev/null | grep -q '^system:playback_'; then jack_ready=yes; break; fi
            sleep 0.1
        done
    fi
    if [ $jack_ready != yes ]; then
        echo "test-env: the JACK server did not start (JACK tests will fail)" >&2
        cat "$work/jackd.log" >&2
    fi
fi

# --- the reference web service ------------------------------------------------
service_bin=""
for candidate in "$PWD/Service/zuv-service" "${ZUV_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}/Service/zuv-service"; do
    if [ -x "$candidate" ]; then service_bin=$candidate; break; fi
done
if [ -n "$service_bin" ]; then
    export ZUV_SERVICE_DATA="$work/service"
    export ZUV_SERVICE_USER=demo
    ZUV_SERVICE_PASSWORD="test-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    export ZUV_SERVICE_PASSWORD
    ZUV_SERVICE_DEMO_PASSWORD="$ZUV_SERVICE_PASSWORD" "$service_bin" --address 127.0.0.1 --port 0 \
        --data "$ZUV_SERVICE_DATA" --demo-user "$ZUV_SERVICE_USER" >"$work/service.log" 2>&1 &
    service_pid=$!
    pids+=("$service_pid")
    for _ in $(seq 200); do
        [ -s "$ZUV_SERVICE_DATA/service-url" ] && break
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [ -s "$ZUV_SERVICE_DATA/service-url" ]; then
        ZUV_SERVICE_URL=$(cat "$ZUV_SERVICE_DATA/service-url")
        export ZUV_SERVICE_URL ZUV_SERVICE_PORT=${ZUV_SERVICE_URL##*:}
        ZUV_SERVICE_PUBKEY=$(cat "$ZUV_SERVICE_DATA/service-key.pub")
        export ZUV_SERVICE_PUBKEY
    else
        echo "test-env: the reference web service did not start (web tests will fail)" >&2
        cat "$work/service.log" >&2
    fi
fi

export ZUV_TEST_ENV=1
export ZUV_TEST_ENV_ID="$work"   # marks the command's processes (after the servers started)
# Tests scan only the plug-ins they put into the program folder, not the machine's.
export ZUV_SYSTEM_PLUGINS=0
# The program shows its source language, Chinese, unless a test asks for English.
export ZUV_LANGUAGE=zh
dbus-run-session -- "$@"
