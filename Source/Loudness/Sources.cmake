# Loudness of the broadcast: the true-peak limiter, the loudness target and
# the EBU R128 meter (Debian's libebur128), and the cheer clips' loudness.
pkg_check_modules(ZUV_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
target_sources(zuv_core PRIVATE
    Loudness/TruePeakLimiter.cpp
    Loudness/LoudnessMeter.cpp
    Loudness/LoudnessTarget.cpp
    Loudness/BroadcastLoudness.cpp
    Loudness/LoudnessSettings.cpp
    Loudness/ClipLoudness.cpp)
target_link_libraries(zuv_core PUBLIC PkgConfig::ZUV_EBUR128)
target_sources(zuv_tool_commands PRIVATE Loudness/LoudnessCommands.cpp)

# The stage runs in the mix callback: its loops are vectorised.
set_source_files_properties(Loudness/TruePeakLimiter.cpp Loudness/BroadcastLoudness.cpp PROPERTIES COMPILE_OPTIONS "-O3")
