# System audio devices: the virtual card's Pulse backend and its settings store.
target_sources(zuv_core PRIVATE
    SystemDevices/DriverSettings.cpp
    SystemDevices/VirtualCard.cpp)
target_sources(zuv_tool_commands PRIVATE SystemDevices/CardCommands.cpp)
