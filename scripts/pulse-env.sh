#!/usr/bin/env bash
# A private PulseAudio server with fake hardware, for tests and for running
# Zuvtone on a machine without a sound server. Source this file, then:
#
#   zuv_start_pulse <work folder>
#
# starts the server with its socket and runtime files below the folder and
# exports PULSE_SERVER, ZUV_FAKE_SPEAKERS and ZUV_FAKE_MIC; the server's PID is
# in ZUV_PULSE_PID (stop it by PID when done). Returns non-zero when the
# server did not come up. ZUV_PULSE_LOG_LEVEL (default notice; debug shows
# underruns and rewinds) sets what the server writes to pulse.log in the folder.
#
# Fake hardware: the speakers are a null sink (fake_speakers); the microphone
# (fake_mic) is a 1 kHz tone of amplitude 0.5: module-sine playing into a null
# sink whose monitor is remapped as an ordinary source. (module-sine-source
# would be simpler, but it delivers its audio in 2-second lumps, far too coarse
# for a real-time engine.)

zuv_start_pulse() {
    local work=$1
    local runtime="$work/runtime"
    mkdir -p "$runtime/pulse" "$work/home"
    chmod 700 "$runtime"
    local socket="$runtime/pulse/native"

    cat >"$work/fake.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=fake_speakers sink_properties='device.description="Fake Speakers"'
load-module module-null-sink sink_name=fake_mic_feed sink_properties='device.description="Fake Microphone Feed"'
load-module module-sine sink=fake_mic_feed frequency=1000
load-module module-remap-source source_name=fake_mic master=fake_mic_feed.monitor source_properties='device.description="Fake Microphone"'
set-default-sink fake_speakers
set-default-source fake_mic
PA

    XDG_RUNTIME_DIR="$runtime" HOME="$work/home" pulseaudio -n -F "$work/fake.pa" --daemonize=no \
        --exit-idle-time=-1 --disallow-exit --use-pid-file=no --enable-memfd=no \
        --log-level="${ZUV_PULSE_LOG_LEVEL:-notice}" --log-target=file:"$work/pulse.log" >/dev/null 2>&1 &
    ZUV_PULSE_PID=$!

    export PULSE_SERVER="unix:$socket"
    export ZUV_FAKE_SPEAKERS=fake_speakers ZUV_FAKE_MIC=fake_mic

    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$ZUV_PULSE_PID" 2>/dev/null || break
        sleep 0.05
    done
    pactl info >/dev/null 2>&1
}
