#!/usr/bin/env bash
# Installs the Debian packages Zuvtone needs to build, run and test.
# Idempotent and quiet when everything is there already.
set -euo pipefail

packages=(
    # build
    cmake ninja-build ccache g++ pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxtst-dev
    libcurl4-openssl-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libpulse-dev libpipewire-0.3-dev libdbus-1-dev
    # the browser helper (WebKitGTK) and the web tests
    libwebkit2gtk-4.1-dev nlohmann-json3-dev libcpp-httplib-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # the program's own voice plug-ins (Plugins/); WebRTC's module only for the benchmark that compares it
    libspeexdsp-dev librubberband-dev libwebrtc-audio-processing-dev
    # the broadcast's loudness meter; ffmpeg's ebur128 filter as the meter's reference in the tests
    libebur128-dev ffmpeg
    # reference web service and its store items
    libcpp-httplib-dev libsqlite3-dev libsodium-dev nlohmann-json3-dev sox lame librsvg2-bin
    # run
    fonts-wqy-microhei mpg123 pulseaudio pulseaudio-utils zenity
    # desktop without a display, screenshots, tests
    xvfb openbox dbus x11-utils xdotool imagemagick jackd2
    espeak-ng
    # the Debian package and its checks
    dpkg-dev lintian desktop-file-utils appstream
    # the desktop portal (global shortcuts on Wayland) for its tests on a private bus
    xdg-desktop-portal
    # starting autostart entries as a session does (dex, GLib's gio), for their tests
    dex libglib2.0-bin
    # real Linux VST 2 plug-ins for the effect rack's hosting tests
    dragonfly-reverb-vst zam-plugins
    # LSP's VST 2 build lies in a subfolder of the system VST folder (/usr/lib/vst/lsp-plugins); LV2 editors
    lsp-plugins-vst lsp-plugins-lv2
    # LV2 plug-ins with OpenGL editors (x42-eq, x42-comp), for the host processes' tests
    x42-plugins
    # PipeWire's Pulse server for the audio tests (beside PulseAudio), its fake microphone,
    # pw-record and pw-link for the latency benchmark
    pipewire pipewire-pulse wireplumber sox pipewire-bin
    # fuzz targets and sanitizer builds (clang's ASan/UBSan/TSan runtimes and libFuzzer)
    clang libclang-rt-14-dev libfuzzer-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    # jackd2 asks about real-time priority; the default answer is fine.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
