target_sources(zuv_core PRIVATE
    Platform/InstanceSocket.cpp
    Platform/UiTypeface.cpp
    Platform/TrayHost.cpp
    Platform/XDisplay.cpp
    Platform/QuitSignals.cpp
    Platform/WindowState.cpp
    Platform/LineProcess.cpp)
target_link_libraries(zuv_core PUBLIC X11)
