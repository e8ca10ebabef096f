# JUCE is compiled exactly once, into the static library zuv_juce. Every other
# target links it and inherits the module include paths and definitions, so the
# program, the tool and every test executable share the same JUCE build.

add_library(zuv_juce_options INTERFACE)
target_compile_definitions(zuv_juce_options INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_APPLICATION_NAME_STRING="zuv"
    JUCE_APPLICATION_VERSION_STRING="1.0.0")

pkg_check_modules(ZUV_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib libcurl)

add_library(zuv_juce STATIC)
set_target_properties(zuv_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(zuv_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_cryptography
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        zuv_juce_options
        juce::juce_recommended_config_flags
        PkgConfig::ZUV_CODECS)

# The project's own VST 2.4 compatibility headers (pluginterfaces/vst2.x/),
# which JUCE's VST 2 host includes; plug-ins built in Plugins/ use them too.
set(ZUV_VST2_HEADERS ${PROJECT_SOURCE_DIR}/Source/ThirdPartyCompat CACHE INTERNAL "")
target_include_directories(zuv_juce PRIVATE ${ZUV_VST2_HEADERS})

# Hand the modules' include paths and definitions on to everything that links zuv_juce.
target_include_directories(zuv_juce INTERFACE $<TARGET_PROPERTY:zuv_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zuv_juce INTERFACE $<TARGET_PROPERTY:zuv_juce,COMPILE_DEFINITIONS>)
