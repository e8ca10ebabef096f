# Cheer-sound board: the sound library, hotkeys, the clip player and the
# board's panels, with the two Linux backends only the board uses (the X11
# RECORD key monitor and the player process).
target_sources(zuv_core PRIVATE
    CheerBoard/SoundLibrary.cpp
    CheerBoard/KeyCode.cpp
    CheerBoard/HotkeyTable.cpp
    CheerBoard/ClipPlayer.cpp
    Platform/KeysymMapping.cpp
    Platform/GlobalKeyMonitor.cpp
    Platform/PlayerProcess.cpp)

# RECORD lives in libXtst.
target_link_libraries(zuv_core PUBLIC Xtst)
