#pragma once

#include <juce_core/juce_core.h>

/** One piece of audio hardware as the system lists it: on Linux a Pulse sink
    (render) or a source that is not a monitor (capture). */
struct HardwareDevice
{
    juce::String devicePath;     // the Pulse device name, stable across restarts
    juce::String hardwareId;     // usb\VID_xxxx&PID_xxxx, else the bus path, else the name
    juce::String friendlyName;   // the device's description
    int renderPinId = 0;
    int capturePinId = 0;

    bool operator== (const HardwareDevice& other) const noexcept { return devicePath == other.devicePath; }
};
