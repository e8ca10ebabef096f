# The effect rack: the effect graph and its files, the built-in processors,
# and their editors.

set(ZUV_INTERNAL_VENDOR "Zuvtone" CACHE STRING "Manufacturer written into the descriptions of built-in processors")

target_sources(zuv_core PRIVATE
    Rack/EffectFileFormat.cpp
    Rack/FilterGraph.cpp
    Rack/FilterGraphPlayer.cpp
    Rack/InternalPlugin.cpp
    Rack/InternalPluginFormat.cpp
    Rack/MyGraphIOProcessor.cpp
    Rack/RackFormats.cpp
    Rack/EffectRenderer.cpp
    Rack/ReverbFilter.cpp
    Rack/SineWaveSynth.cpp
    Rack/OutsideProcessors.cpp
    Rack/OutsidePluginWrapper.cpp
    Rack/PurifyFilter1.cpp
    Rack/PurifyFilter2.cpp
    Rack/ManipulatorFilter.cpp
    Rack/PluginFolders.cpp
    Rack/SkippedNodeBridge.cpp
    Rack/PluginListFile.cpp
    Rack/PluginDragDescription.cpp
    Rack/PluginListView.cpp
    Rack/PluginScanner.cpp
    Rack/Hosting/HostSharedBlock.cpp
    Rack/Hosting/FaultCrossfade.cpp
    Rack/Hosting/PluginHostServer.cpp
    Rack/Hosting/PluginHostConnection.cpp
    Rack/Hosting/HostedPluginInstance.cpp
    Rack/Hosting/IsolatingPluginFormat.cpp
    Rack/Hosting/PluginFaultLog.cpp
    Rack/UI/PluginFaultNotice.cpp
    Rack/EffectLibrary.cpp
    Rack/RackUserSettings.cpp
    Rack/UI/DenoiseEditor.cpp
    Rack/UI/DenoiseEditorA.cpp
    Rack/UI/DenoiseEditorB.cpp
    Rack/UI/PluginWindow.cpp)

set_source_files_properties(Rack/InternalPluginFormat.cpp PROPERTIES COMPILE_DEFINITIONS
    "ZUV_INTERNAL_VENDOR=\"${ZUV_INTERNAL_VENDOR}\"")
set_source_files_properties(Rack/OutsideProcessors.cpp PROPERTIES COMPILE_DEFINITIONS
    "ZUV_COMPS_DENOISER=\"${ZUV_COMPS_DENOISER}\";ZUV_COMPS_VOICE_CHANGER=\"${ZUV_COMPS_VOICE_CHANGER}\"")

# The built-in default effect is written by the program's own effect writer at
# build time (so it always matches the effect key) and compiled in as a
# generated source file. (juce_add_binary_data wants its input at configure
# time, which a generated file is not.)
add_executable(zuv_efx_encoder
    Rack/EffectEncoderMain.cpp
    Rack/EffectFileFormat.cpp
    App/BoundedFile.cpp
    App/CipherDocument.cpp
    App/CipherKeys.cpp
    App/SafeXml.cpp
    App/Utf8Text.cpp
    App/Translation.cpp
    App/EnglishTexts.cpp)
target_include_directories(zuv_efx_encoder PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zuv_efx_encoder PRIVATE zuv_juce)

set(zuv_default_effect_xml ${PROJECT_SOURCE_DIR}/data/effects/default-effect.xml)
set(zuv_default_effect_cpp ${CMAKE_CURRENT_BINARY_DIR}/rack-data/DefaultEffect.cpp)
add_custom_command(OUTPUT ${zuv_default_effect_cpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/rack-data
    COMMAND zuv_efx_encoder --cpp ${zuv_default_effect_xml} ${zuv_default_effect_cpp}
    DEPENDS zuv_efx_encoder ${zuv_default_effect_xml}
    COMMENT "Enciphering the built-in default effect")
target_sources(zuv_core PRIVATE ${zuv_default_effect_cpp})

target_sources(zuv_tool_commands PRIVATE Rack/RackCommands.cpp Rack/PluginScanCommand.cpp
    Rack/Hosting/PluginHostCommand.cpp)

# Effect files handed to the program from outside.
target_sources(zuv_core PRIVATE Rack/EffectImport.cpp)
