# Cheer-sound board: the sound library, hotkeys, the clip player and the
# board's panels, with the two Linux backends only the board uses (the X11
# RECORD key monitor and the player process).
target_sources(zuv_core PRIVATE
    CheerBoard/SoundLibrary.cpp
    CheerBoard/KeyCode.cpp
    CheerBoard/HotkeyTable.cpp
    CheerBoard/HotkeyShortcuts.cpp
    CheerBoard/HotkeyRoute.cpp
    CheerBoard/ClipPlayer.cpp
    CheerBoard/UI/BoardAlerts.cpp
    CheerBoard/UI/add_directory.cpp
    CheerBoard/UI/add_directory_window.cpp
    CheerBoard/UI/InputPanel.cpp
    CheerBoard/UI/SingleInputDialog.cpp
    CheerBoard/UI/SaveToCategoryPanel.cpp
    CheerBoard/UI/SaveToCategoryDialog.cpp
    CheerBoard/UI/GetHotKeyPanel.cpp
    CheerBoard/UI/HotKeyDialog.cpp
    CheerBoard/UI/TileGrid.cpp
    CheerBoard/UI/SoundTileLook.cpp
    CheerBoard/UI/SoundTile.cpp
    CheerBoard/UI/SoundKeyBtn.cpp
    CheerBoard/UI/PreviewSoundKeyBtn.cpp
    CheerBoard/UI/EnumSoundPanel.cpp
    CheerBoard/UI/LocalSoundList.cpp
    CheerBoard/UI/MyListModel.cpp
    CheerBoard/UI/CategoryList.cpp
    CheerBoard/UI/LocalSoundPanel.cpp
    CheerBoard/UI/PreviewEnumPanel.cpp
    CheerBoard/UI/KeyPreviewPanel.cpp
    CheerBoard/UI/AssistSoundPanel.cpp
    CheerBoard/UI/SoundSettingPanel.cpp
    Platform/KeysymMapping.cpp
    Platform/GlobalKeyMonitor.cpp
    Platform/PlayerProcess.cpp)

# RECORD lives in libXtst.
target_link_libraries(zuv_core PUBLIC Xtst)

target_sources(zuv_tool_commands PRIVATE CheerBoard/CheerBoardCommands.cpp)
