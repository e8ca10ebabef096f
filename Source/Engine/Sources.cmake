# Audio engine: the engine managers with the real-time mix, the SAODEV device,
# the streamer and its card link.
target_sources(zuv_core PRIVATE
    Engine/ByteQueue.cpp
    Engine/VocalFilter.cpp
    Engine/VAD.cpp
    Engine/EngineWatchdog.cpp
    Engine/BacklogControl.cpp
    Engine/PlaybackCushion.cpp
    Engine/PlaybackGovernor.cpp
    Engine/DriftCompensator.cpp
    Engine/PulseCardLink.cpp
    Engine/AudioRing.cpp
    Engine/PipeWireStreams.cpp
    Engine/PipeWireCardLink.cpp
    Engine/CardLinkSelector.cpp
    Engine/SaodevHardware.cpp
    Engine/SaodevPulseStreams.cpp
    Engine/SaodevPipeWireStreams.cpp
    Engine/MyASIOAudioIODevice.cpp
    Engine/MyASIOAudioIODeviceType.cpp
    Engine/VoiceCallbackList.cpp
    Engine/EngineDeviceManager.cpp
    Engine/MixKernels.cpp
    Engine/MyAudioManager.cpp
    Engine/MyASIOManager.cpp
    Engine/EngineAssembly.cpp)

# The Pulse connection layer in Platform/, shared by the engine, the card and
# the device switcher.
pkg_check_modules(ZUV_PULSE REQUIRED IMPORTED_TARGET libpulse)
target_sources(zuv_core PRIVATE
    Platform/PulseContext.cpp
    Platform/PulseStream.cpp
    Platform/SinkInputWatcher.cpp)

# The card link's native PipeWire streams (on PipeWire, beside its Pulse server).
pkg_check_modules(ZUV_PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)

# The quiet JACK probe of the low-latency mode.
target_sources(zuv_core PRIVATE Platform/JackProbe.cpp)
target_link_libraries(zuv_core PUBLIC PkgConfig::ZUV_PULSE PkgConfig::ZUV_PIPEWIRE)

# The mix's per-sample loops: let the compiler vectorise them. Results stay
# bit-exact: no fast-math, only wider registers, and no fused multiply-adds
# (their single rounding would change the bits).
set_source_files_properties(Engine/EngineDeviceManager.cpp Engine/MixKernels.cpp
    PROPERTIES COMPILE_OPTIONS "-O3;-ffp-contract=off")
