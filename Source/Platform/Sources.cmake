target_sources(zuv_core PRIVATE
    Platform/EngineLock.cpp
    Platform/InstanceSocket.cpp
    Platform/UiTypeface.cpp
    Platform/TrayHost.cpp
    Platform/XDisplay.cpp
    Platform/QuitSignals.cpp
    Platform/WindowState.cpp
    Platform/LineProcess.cpp
    Platform/WakeSignal.cpp
    Platform/SystemBrowser.cpp
    Platform/Patchbay.cpp)
target_link_libraries(zuv_core PUBLIC X11)

# Real-time scheduling of audio threads: RealtimeKit over the system D-Bus.
pkg_check_modules(ZUV_DBUS REQUIRED IMPORTED_TARGET dbus-1)
target_sources(zuv_core PRIVATE Platform/RealtimeScheduling.cpp)

# The desktop's session-bus services: portal shortcuts, the tray icon.
target_sources(zuv_core PRIVATE Platform/DBusSession.cpp Platform/PortalShortcuts.cpp
    Platform/StatusNotifierItem.cpp)
target_link_libraries(zuv_core PUBLIC PkgConfig::ZUV_DBUS)
