#!/usr/bin/env bash
# A private PipeWire (pipewire + wireplumber + pipewire-pulse) with the same
# fake hardware as scripts/pulse-env.sh, for running the tests on PipeWire's
# Pulse server. Source this file, then:
#
#   zuv_start_pipewire <work folder>
#
# starts the three daemons with their runtime, state and config folders below
# the work folder and exports PULSE_SERVER, ZUV_FAKE_SPEAKERS and ZUV_FAKE_MIC;
# the PIDs to stop (in this order: the last one first) are in the array
# ZUV_PIPEWIRE_PIDS. Returns non-zero when the Pulse server did not come up.
#
# Headless and without D-Bus: WirePlumber's ALSA, V4L2, libcamera and
# Bluetooth monitors and the flatpak portal are switched off. PipeWire's Pulse
# server has no module-sine: the microphone (fake_mic) is a pipe source fed a
# 1 kHz tone of amplitude 0.5 by sox. The speakers are a null sink
# (fake_speakers). Note the quoting of descriptions with a space: PipeWire cuts
# an unquoted value at the first space.

zuv_start_pipewire() {
    local work=$1
    local runtime="$work/runtime"
    mkdir -p "$runtime" "$work/home" "$work/state" \
        "$work/config/wireplumber/main.lua.d" "$work/config/wireplumber/bluetooth.lua.d" \
        "$work/config/pipewire/pipewire-pulse.conf.d"
    chmod 700 "$runtime"
    ZUV_PIPEWIRE_PIDS=()

    cat >"$work/config/wireplumber/main.lua.d/51-zuv-headless.lua" <<'LUA'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
LUA
    cat >"$work/config/wireplumber/bluetooth.lua.d/51-zuv-headless.lua" <<'LUA'
bluez_monitor.enabled = false
LUA

    local envs=(XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime" HOME="$work/home"
                XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" DBUS_SESSION_BUS_ADDRESS=disabled:)
    env "${envs[@]}" pipewire >"$work/pipewire.log" 2>&1 &
    ZUV_PIPEWIRE_PIDS+=($!)
    for _ in $(seq 100); do
        [ -S "$runtime/pipewire-0" ] && break
        sleep 0.05
    done
    env "${envs[@]}" wireplumber >"$work/wireplumber.log" 2>&1 &
    ZUV_PIPEWIRE_PIDS+=($!)
    env "${envs[@]}" pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
    ZUV_PIPEWIRE_PIDS+=($!)

    export PULSE_SERVER="unix:$runtime/pulse/native"
    export ZUV_FAKE_SPEAKERS=fake_speakers ZUV_FAKE_MIC=fake_mic

    local up=1
    for _ in $(seq 100); do
        timeout 5 pactl info >/dev/null 2>&1 && { up=0; break; }
        sleep 0.05
    done
    [ $up -eq 0 ] || return 1

    local fifo="$work/fake_mic.fifo"
    timeout 5 pactl load-module module-null-sink sink_name=fake_speakers \
        "sink_properties=\"device.description='Fake Speakers'\"" >/dev/null || return 1
    timeout 5 pactl load-module module-pipe-source source_name=fake_mic file="$fifo" format=s16le rate=48000 \
        channels=2 "source_properties=\"device.description='Fake Microphone'\"" >/dev/null || return 1
    # Written through the shell (write-only): sox opens a named output file for
    # reading too, so it would never see the server go and would hang at stop.
    sox -q -n -t raw -r 48000 -c 2 -b 16 -e signed-integer - synth sine 1000 vol 0.5 \
        >"$fifo" 2>"$work/sox.log" &
    ZUV_PIPEWIRE_PIDS+=($!)

    timeout 5 pactl set-default-sink fake_speakers || return 1
    timeout 5 pactl set-default-source fake_mic || return 1
    # The server answers a read-back of a new default late: wait until it shows.
    for _ in $(seq 100); do
        timeout 5 pactl info 2>/dev/null | grep -q '^Default Source: fake_mic$' &&
            timeout 5 pactl info 2>/dev/null | grep -q '^Default Sink: fake_speakers$' && return 0
        sleep 0.05
    done
    return 1
}
