/*
 * Picks one hardware device from each list and writes the driver settings that mark it as chosen.
 * write() empties the settings, then runs writeList() for playback and again for recording; each
 * run calls chooseDevice() once and then visits every device. Both runs share one settings tree,
 * so the tests for existing values also see what the playback run wrote. Each key is written
 * twice, under the program's own hash and under the defaults.
 */
#include "SystemDevices/VirtualDriverConfig.h"
#include "SystemDevices/HardwareListing.h"

namespace
{
    // A substring test that ignores case: "Line In" matches, and so does a longer word such as
    // "Online".
    bool namesSpecialPurpose (const juce::String& friendlyName)
    {
        for (auto* word : { "line", "spdif", "midi", "mixer" })
            if (friendlyName.containsIgnoreCase (word))
                return true;
        return false;
    }

    // Puts backslashes between the parts only, so "a" and "b" give a\b.
    juce::String join (std::initializer_list<juce::String> parts)
    {
        juce::StringArray a;
        for (const auto& p : parts)
            a.add (p);
        return a.joinIntoString ("\\");
    }
}

int VirtualDriverConfig::chooseDevice (const juce::Array<HardwareDevice>& devices, const juce::String& preferredPath)
{
    // Card devices are skipped under every rule, so even a preferred path that names one does not
    // select it.
    auto firstWhere = [&devices] (auto&& rule)
    {
        for (int i = 0; i < devices.size(); ++i)
            if (! HardwareListing::isCardDevice (devices.getReference (i)) && rule (devices.getReference (i)))
                return i;
        return -1;
    };

    // Each rule scans the whole list before the next is tried. Without a preferred path, a USB
    // device at index 1 wins over a non-USB one at index 0; a preferred device that is gone falls
    // through to the same rules.
    int index = -1;
    if (preferredPath.isNotEmpty())
        index = firstWhere ([&] (const HardwareDevice& d) { return d.devicePath.equalsIgnoreCase (preferredPath); });
    if (index < 0)
        index = firstWhere ([] (const HardwareDevice& d) { return d.hardwareId.containsIgnoreCase ("usb\\"); });
    if (index < 0)
        index = firstWhere ([] (const HardwareDevice& d) { return ! namesSpecialPurpose (d.friendlyName); });
    if (index < 0)
        index = firstWhere ([] (const HardwareDevice&) { return true; });
    return index;
}

juce::String VirtualDriverConfig::writeList (DriverSettings& settings, const juce::String& appHash,
                                             const juce::Array<HardwareDevice>& devices, const juce::String& preferredPath,
                                             int bufferChoice, bool capture)
{
    const auto chosenIndex = chooseDevice (devices, preferredPath);
    // An empty path means no candidate, and then no device in the list is marked.
    const auto chosenPath = chosenIndex >= 0 ? devices.getReference (chosenIndex).devicePath : juce::String();
    const auto defaults = juce::String (DriverSettings::defaultsKey);
    const auto flags = juce::String (DriverSettings::flagsValue);

    // Every device of the list, the card's included: the card's driver looks
    // its own devices up as well.
    for (const auto& device : devices)
    {
        const auto hardware = DriverSettings::nameHash (device.hardwareId);
        const auto path = DriverSettings::nameHash (device.devicePath);
        const auto pin = DriverSettings::pinKey (capture ? device.capturePinId : device.renderPinId);

        const auto appBlock = join ({ appHash, hardware });
        const auto defaultsBlock = join ({ defaults, hardware });
        const auto appDevice = join ({ appBlock, path });
        const auto defaultsDevice = join ({ defaultsBlock, path });

        // Devices with the same hardware ID share these blocks, so a later one must not overwrite
        // what an earlier one wrote.
        for (const auto& block : { appBlock, defaultsBlock })
            if (! settings.valueExists (block, flags))
                settings.writeDeviceSettings (block, bufferChoice, false);

        // An existing value is kept, so a chosen flag is not reset to 0 when the same hardware ID
        // and path turn up again.
        for (const auto& key : { appDevice, defaultsDevice })
            if (! settings.valueExists (key, flags))
                settings.setValue (key, flags, 0);

        // An exact comparison is enough, since chosenPath was copied from this same list.
        const auto isChosen = chosenPath.isNotEmpty() && device.devicePath == chosenPath;
        const auto pinFlags = isChosen ? DriverSettings::chosenFlag : 0u;

        if (isChosen)
        {
            // Written without an existence test: if the second of two devices sharing a hardware
            // ID is chosen, the block the first one wrote must be replaced.
            settings.writeDeviceSettings (appBlock, bufferChoice, true);
            settings.writeDeviceSettings (defaultsBlock, bufferChoice, true);
            settings.setValue (appDevice, flags, DriverSettings::chosenFlag);
            settings.setValue (defaultsDevice, flags, DriverSettings::chosenFlag);
        }

        // Unlike the levels above, the pin's flags are written on every visit, as 0 when the
        // device is not chosen.
        settings.setValue (join ({ appDevice, pin }), flags, pinFlags);
        settings.setValue (join ({ defaultsDevice, pin }), flags, pinFlags);
    }

    return chosenPath;
}

VirtualDriverConfig::Choice VirtualDriverConfig::write (DriverSettings& settings, const juce::String& appHash,
                                                        const juce::Array<HardwareDevice>& render,
                                                        const juce::Array<HardwareDevice>& capture,
                                                        const juce::String& preferredPlayPath,
                                                        const juce::String& preferredRecordPath, int bufferChoice)
{
    // Must come first: old values would otherwise satisfy the valueExists() tests and survive into
    // the new settings.
    settings.deleteKey ({});

    Choice choice;
    choice.playPath = writeList (settings, appHash, render, preferredPlayPath, bufferChoice, false);
    choice.recordPath = writeList (settings, appHash, capture, preferredRecordPath, bufferChoice, true);
    return choice;
}
