target_sources(zuv_core PRIVATE
    Rack/UI/DiyEffectPanel.cpp
    Rack/UI/MainHostWindow.cpp
    Rack/UI/GraphDocumentComponent.cpp
    Rack/UI/GraphEditorPanel.cpp
    Rack/UI/PluginListWindow.cpp
    Rack/UI/ProgramAudioProcessorEditor.cpp
    Rack/UI/SourceItemListboxContents_plugin_list.cpp
    Rack/UI/plugin_list.cpp
    Rack/UI/EffectLibraryAlerts.cpp
    Rack/UI/AddDirectoryWindow.cpp
    Rack/UI/save_to_directory_window.cpp
    Rack/UI/effect_list.cpp
    Rack/UI/EFFECT_LIST_PANEL.cpp)
