/*
 * Turns the Pulse server's sinks and sources into HardwareDevice records and tells the virtual
 * card's devices from the rest. enumerate fills both lists with the card still in them;
 * withoutCard then filters a list through isCardDevice. Both isCardDevice overloads share one
 * test, so raw Pulse entries and converted records are judged alike.
 */
#include "SystemDevices/HardwareListing.h"
#include "Platform/PulseNames.h"

namespace
{
    // The card's kernel-streaming filters were named "ZUVVAD ..." on Windows;
    // a record handed in from elsewhere may still carry that mark.
    constexpr const char* filterMark = "ZUVVAD";

    bool isCard (const juce::String& name, const juce::String& friendlyName)
    {
        // One match is enough, so a device with an unrelated name still counts as the card when
        // its description carries a mark.
        return PulseNames::isCardDeviceName (name)
            || friendlyName.containsIgnoreCase (filterMark)
            || friendlyName.containsIgnoreCase (juce::String::fromUTF8 (PulseNames::cardMark));
    }
}

HardwareDevice HardwareListing::fromPulse (const Pulse::DeviceInfo& info)
{
    HardwareDevice d;
    d.devicePath = info.name;
    d.friendlyName = info.description;
    // Falling back to the name gives devices without a hardware id distinct ids.
    d.hardwareId = info.hardwareId.isNotEmpty() ? info.hardwareId : info.name;
    return d;
}

bool HardwareListing::isCardDevice (const HardwareDevice& d)
{
    return isCard (d.devicePath, d.friendlyName);
}

bool HardwareListing::isCardDevice (const Pulse::DeviceInfo& d)
{
    return isCard (d.name, d.description);
}

bool HardwareListing::enumerate (PulseContext& pulse, juce::Array<HardwareDevice>& render, juce::Array<HardwareDevice>& capture)
{
    // Emptied before the connection check, so a false return leaves no stale devices in the
    // caller's arrays.
    render.clearQuick();
    capture.clearQuick();

    if (! pulse.isConnected())
        return false;

    for (const auto& sink : pulse.listSinks())
        render.add (fromPulse (sink));

    // A monitor only replays what a sink is playing, so it is no capture hardware.
    for (const auto& source : pulse.listSources())
        if (! source.isMonitor)
            capture.add (fromPulse (source));

    return true;
}

juce::Array<HardwareDevice> HardwareListing::withoutCard (const juce::Array<HardwareDevice>& devices)
{
    juce::Array<HardwareDevice> result;
    for (const auto& d : devices)
        if (! isCardDevice (d))
            result.add (d);
    return result;
}
