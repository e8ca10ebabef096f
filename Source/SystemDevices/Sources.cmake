# System audio devices: the virtual card's Pulse backend and its settings store.
target_sources(zuv_core PRIVATE
    SystemDevices/DriverSettings.cpp
    SystemDevices/VirtualCard.cpp)
target_sources(zuv_tool_commands PRIVATE SystemDevices/CardCommands.cpp)
# The device switcher, the hardware listing, the card's driver configuration
# and the restore snapshot; zuvtool devices, restore and engine.
target_sources(zuv_core PRIVATE
    SystemDevices/HardwareListing.cpp
    SystemDevices/VirtualDriverConfig.cpp
    SystemDevices/RestoreDevicesFile.cpp
    SystemDevices/DeviceSwitcher.cpp
    SystemDevices/EngineRescue.cpp)
target_sources(zuv_tool_commands PRIVATE SystemDevices/DeviceCommands.cpp)
