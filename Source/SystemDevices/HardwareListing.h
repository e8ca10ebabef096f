#pragma once

#include "SystemDevices/HardwareDevice.h"
#include "Platform/PulseContext.h"

/** The audio hardware as the Pulse server shows it: every sink is a playback
    ("render") device, every source that is not a sink's monitor a recording
    ("capture") device. Records carry the Pulse name as the device path, the
    description as the friendly name, the hardware ID the Pulse layer builds
    (usb\VID_xxxx&PID_xxxx, else the bus path, else the name) and pin ids 0.

    enumerate() keeps the virtual card's own devices in the lists (the card's
    driver settings are written for them too); isCardDevice() tells them
    apart, and the hardware lists shown to the user leave them out.
    Synchronous; any thread but the context's own loop. */
struct HardwareListing
{
    /** A fresh listing; both arrays are cleared first. False when the server cannot be asked. */
    static bool enumerate (PulseContext&, juce::Array<HardwareDevice>& render, juce::Array<HardwareDevice>& capture);

    /** The record of one Pulse device. */
    static HardwareDevice fromPulse (const Pulse::DeviceInfo&);

    /** A device of the virtual card: a zuvvad_ name, or a friendly name
        holding "ZUVVAD" or the card's mark "Zuvtone设备". */
    static bool isCardDevice (const HardwareDevice&);
    static bool isCardDevice (const Pulse::DeviceInfo&);

    /** The records that are not the card's. */
    static juce::Array<HardwareDevice> withoutCard (const juce::Array<HardwareDevice>&);
};
