/*
 * Checks how a sink, a source and a block length are picked from device lists and stored settings.
 * One test makes three choices on the same settings file, so flags written for the second are
 * still there in the third; the other tests the length fallback alone.
 */
#include "Engine/SaodevHardware.h"

#include <gtest/gtest.h>

namespace
{
    Pulse::DeviceInfo device (const char* name, const char* hardwareId, bool monitor = false)
    {
        Pulse::DeviceInfo d;
        d.name = name;
        d.description = juce::String (name) + " device";
        d.hardwareId = hardwareId;
        d.isMonitor = monitor;
        return d;
    }

    struct TempSettings
    {
        // Declared before settings, which is built on its path, so it outlives them; it deletes
        // the file when destroyed.
        juce::TemporaryFile file { ".ini" };
        DriverSettings settings { file.getFile() };
    };
}

TEST (SaodevHardware, ChoosesTheFlaggedDeviceNeverTheCard)
{
    const std::vector<Pulse::DeviceInfo> sinks = { device ("zuvvad_music", "zuvvad_music"),
                                                   device ("builtin", "pci-0000:00:1f.3"),
                                                   device ("headset", "usb\\VID_046D&PID_0A44") };
    // The card's two entries and a monitor stand before builtin_mic, so merely skipping the card
    // would pick builtin.monitor.
    const std::vector<Pulse::DeviceInfo> sources = { device ("zuvvad_mix.monitor", "zuvvad_mix", true),
                                                     device ("zuvvad_mic", "zuvvad_mic"),
                                                     device ("builtin.monitor", "pci-0000:00:1f.3", true),
                                                     device ("builtin_mic", "pci-0000:00:1f.3"),
                                                     device ("headset_mic", "usb\\VID_046D&PID_0A44") };
    const auto app = DriverSettings::nameHash ("/opt/zuvtone/Zuvtone");

    TempSettings temp;
    auto& s = temp.settings;

    // Nothing chosen: the first of each that is not the card's (monitors never record).
    auto chosen = SaodevHardware::choose (sinks, sources, s, app, 882);
    // Stops the test before an empty optional is read below.
    ASSERT_TRUE (chosen.sink && chosen.source);
    EXPECT_EQ (chosen.sink->name, "builtin");
    EXPECT_EQ (chosen.source->name, "builtin_mic");
    EXPECT_EQ (chosen.bufferFrames, 882);

    // The switcher's blocks: the headset chosen on both sides, BufferSize choice 1.
    const auto hw = app + "\\" + DriverSettings::nameHash ("usb\\VID_046D&PID_0A44");
    // Keys nest as program, hardware, device: the length choice sits at the hardware level, the
    // flags one level below.
    s.writeDeviceSettings (hw, 1, true);
    s.setValue (hw + "\\" + DriverSettings::nameHash ("headset"), DriverSettings::flagsValue, DriverSettings::chosenFlag);
    s.setValue (hw + "\\" + DriverSettings::nameHash ("headset_mic"), DriverSettings::flagsValue, DriverSettings::chosenFlag);
    // Another program's choice does not count.
    s.setValue (DriverSettings::nameHash ("/usr/bin/other") + "\\" + DriverSettings::nameHash ("pci-0000:00:1f.3") + "\\"
                    + DriverSettings::nameHash ("builtin"), DriverSettings::flagsValue, DriverSettings::chosenFlag);

    // builtin is flagged under the other program and listed before the headset, so a lookup that
    // ignored the program could return it.
    chosen = SaodevHardware::choose (sinks, sources, s, app, 882);
    EXPECT_EQ (chosen.sink->name, "headset");
    EXPECT_EQ (chosen.source->name, "headset_mic");
    EXPECT_EQ (chosen.bufferFrames, 220);

    // Only the card: nothing to play or record through.
    chosen = SaodevHardware::choose ({ sinks[0] }, { sources[0], sources[1] }, s, app, 441);
    // The headset's flags are still stored, but it is not in these lists.
    EXPECT_FALSE (chosen.sink.has_value());
    EXPECT_FALSE (chosen.source.has_value());
}

TEST (SaodevHardware, BufferLengthsOutsideTheFourCountAs441)
{
    // 0 becomes 441 though 220 is nearer, so other lengths are replaced, not rounded.
    for (auto [frames, expected] : std::vector<std::pair<int, int>> { { 220, 220 }, { 441, 441 }, { 882, 882 },
                                                                     { 1764, 1764 }, { 0, 441 }, { 512, 441 } })
        EXPECT_EQ (SaodevHardware::validFrames (frames), expected) << frames;
}
