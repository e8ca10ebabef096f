#include "SystemDevices/VirtualDriverConfig.h"
#include "SystemDevices/DeviceSwitcher.h"
#include "Engine/MyASIOManager.h"
#include "Engine/SaodevHardware.h"

#include <gtest/gtest.h>

namespace
{
    // The name goes through fromUTF8 because some devices have Chinese names, which a plain
    // juce::String made from a char pointer would not decode.
    HardwareDevice device (const char* path, const char* hardwareId, const char* name)
    {
        HardwareDevice d;
        d.devicePath = path;
        d.hardwareId = hardwareId;
        d.friendlyName = juce::String::fromUTF8 (name);
        return d;
    }

    const auto onboard = device ("alsa_output.pci-0000_00_1f.3.analog-stereo", "pci-0000:00:1f.3", "Built-in Audio");
    // Shares onboard's hardware ID but has its own path, as two outputs of one sound card do.
    const auto lineOut = device ("alsa_output.pci-0000_00_1f.3.iec958", "pci-0000:00:1f.3", "Line Out");
    const auto spdif = device ("alsa_output.hdmi", "pci-0000:01:00.1", "SPDIF Output");
    const auto usb = device ("alsa_output.usb-0d8c_0014-00.analog-stereo", "usb\\VID_0D8C&PID_0014", "USB Headset");
    // The two card devices give themselves away differently. This one has the card's prefix in its
    // path and hardware ID, while cardFilter below has an ordinary path and a USB hardware ID, so
    // only its friendly name can exclude it.
    const auto cardMusic = device ("zuvvad_music", "zuvvad_music", "Zuvtone设备 音乐");
    const auto cardFilter = device ("some.path", "usb\\VID_AAAA&PID_BBBB", "ZUVVAD Wave");

    struct TempDriverSettings
    {
        // Declared before settings, which is built from its path. Members are destroyed in reverse
        // order, so the settings object goes first and the file is deleted after it.
        juce::TemporaryFile file { ".ini" };
        DriverSettings settings { file.getFile() };
    };
}

TEST (VirtualDriverConfig, ChoosesByTheFourRules)
{
    struct Case
    {
        const char* name;
        juce::Array<HardwareDevice> devices;
        juce::String preferred;
        // Index into devices, or -1 when no device may be chosen.
        int expected;
    };

    // An empty preferred path means no preference. In the case with cardMusic, cardFilter and
    // onboard, cardFilter has a USB hardware ID, so the USB rule would return 1 if the card's
    // devices were not left out first; the answer must be 2, an index into the full list and not
    // into the remaining devices.
    const Case cases[] = {
        { "USB wins over a device that comes first", { onboard, usb }, {}, 1 },
        { "the preferred path wins, ignoring case", { onboard, usb }, onboard.devicePath.toUpperCase(), 0 },
        { "a preferred path that is gone falls back to USB", { onboard, usb }, "alsa_output.gone", 1 },
        { "without USB: the first that is not line, spdif, midi or mixer", { lineOut, spdif, onboard }, {}, 2 },
        { "only special-purpose devices: the first", { lineOut, spdif }, {}, 0 },
        { "the card's devices are never chosen", { cardMusic, cardFilter, onboard }, {}, 2 },
        { "the card's device is not chosen even when preferred", { cardMusic, onboard }, "zuvvad_music", 1 },
        { "nothing to choose", { cardMusic }, {}, -1 },
        { "empty list", {}, {}, -1 },
    };

    for (const auto& c : cases)
    {
        // Adds the case's description to a failure message, since every case fails on the same
        // line.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (VirtualDriverConfig::chooseDevice (c.devices, c.preferred), c.expected);
    }
}

TEST (VirtualDriverConfig, WritesEveryBlockAndFlag)
{
    TempDriverSettings t;
    auto& s = t.settings;
    s.setValue ("stale\\key", "Flags", 1);   // the root is emptied first

    // Keeps the hardware ID of usb and changes only path and name, so playback and capture end up
    // in one hardware block with two device keys beneath it.
    auto usbMic = usb;
    usbMic.devicePath = "alsa_input.usb-0d8c_0014-00.mono-fallback";
    usbMic.friendlyName = "USB Headset Mic";
    const auto app = juce::String ("1A2B3C4D");

    // Both preferred paths are empty, so the choice falls to the rules: usb is taken although
    // onboard is listed first. The final 3 is the buffer size choice, which becomes the 882 frames
    // checked below.
    const auto choice = VirtualDriverConfig::write (s, app, { onboard, usb, cardMusic }, { usbMic }, {}, {}, 3);
    EXPECT_EQ (choice.playPath, usb.devicePath);
    EXPECT_EQ (choice.recordPath, usbMic.devicePath);
    EXPECT_FALSE (s.keyExists ("stale"));

    // Joins the parts with single backslashes, the separator between key levels: root, hardware
    // hash, device hash, pin.
    auto key = [] (std::initializer_list<juce::String> parts)
    {
        juce::StringArray a;
        for (auto& p : parts) a.add (p);
        return a.joinIntoString ("\\");
    };
    // Both helpers use the same hash function on different input: the hardware ID names the block,
    // the device path names the key inside it.
    const auto hash = [] (const HardwareDevice& d) { return DriverSettings::nameHash (d.hardwareId); };
    const auto path = [] (const HardwareDevice& d) { return DriverSettings::nameHash (d.devicePath); };
    const auto pin0 = DriverSettings::pinKey (0);

    // The same tree is expected under the application's own key and under "Defaults", so each
    // check runs for both roots.
    for (const auto& root : { app, juce::String ("Defaults") })
    {
        SCOPED_TRACE (root);
        // The chosen device: its block, its device key and its pin carry the flag.
        const auto usbBlock = key ({ root, hash (usb) });
        EXPECT_EQ (s.getValue (usbBlock, "Flags"), DriverSettings::chosenFlag);
        EXPECT_EQ (s.getValue (usbBlock, "BufferSize"), 882u);
        EXPECT_EQ (s.getValue (usbBlock, "BufferPosition"), 12u);
        EXPECT_EQ (s.getValue (usbBlock, "KernelBuffers"), 2u);
        EXPECT_EQ (s.getValue (usbBlock, "LtcyIn"), 0u);
        EXPECT_EQ (s.getValue (usbBlock, "LtcyOut"), 0u);
        EXPECT_EQ (s.getValue (key ({ usbBlock, path (usb) }), "Flags"), DriverSettings::chosenFlag);
        EXPECT_EQ (s.getValue (key ({ usbBlock, path (usb), pin0 }), "Flags"), DriverSettings::chosenFlag);
        // The capture side the same (the USB microphone shares the hardware ID).
        EXPECT_EQ (s.getValue (key ({ usbBlock, path (usbMic), pin0 }), "Flags"), DriverSettings::chosenFlag);

        // The others, the card's included, are written with 0.
        for (const auto& other : { onboard, cardMusic })
        {
            // A device that was not chosen still gets a full block with the same buffer size; only
            // its flags differ.
            const auto block = key ({ root, hash (other) });
            EXPECT_EQ (s.getValue (block, "Flags"), 0u);
            EXPECT_EQ (s.getValue (block, "BufferSize"), 882u);
            EXPECT_EQ (s.getValue (key ({ block, path (other) }), "Flags"), 0u);
            EXPECT_EQ (s.getValue (key ({ block, path (other), pin0 }), "Flags"), 0u);
        }
    }

    // The engine's SAODEV device reads the same settings back and plays
    // through the chosen device, not through the one listed first.
    auto info = [] (const HardwareDevice& d)
    {
        Pulse::DeviceInfo i;
        i.name = d.devicePath;
        i.description = d.friendlyName;
        i.hardwareId = d.hardwareId;
        return i;
    };
    // onboard is put first on purpose, so that taking the first sink would fail. The 441 passed in
    // also differs from the stored 882, which shows that the buffer size comes from the settings.
    const auto hardware = SaodevHardware::choose ({ info (onboard), info (usb) }, { info (usbMic) }, s, app, 441);
    ASSERT_TRUE (hardware.sink.has_value());
    EXPECT_EQ (hardware.sink->name, usb.devicePath);
    EXPECT_EQ (hardware.bufferFrames, 882);
}

TEST (VirtualDriverConfig, BufferSizeChoiceBecomesFrames)
{
    // Choices 1 to 4 each give their own size. Anything else, such as 7, 0 or -1, gets the 441
    // frames of choice 2.
    const std::pair<int, juce::uint32> cases[] = { { 1, 220 }, { 2, 441 }, { 3, 882 }, { 4, 1764 }, { 7, 441 }, { 0, 441 }, { -1, 441 } };
    for (const auto& [choice, frames] : cases)
    {
        SCOPED_TRACE (choice);
        // A fresh file for each choice, so a value left from the previous round cannot satisfy the
        // check.
        TempDriverSettings t;
        VirtualDriverConfig::write (t.settings, "APP", { onboard }, {}, {}, {}, choice);
        EXPECT_EQ (t.settings.getValue ("APP\\" + DriverSettings::nameHash (onboard.hardwareId), "BufferSize"), frames);
    }
}

TEST (VirtualDriverConfig, ABlockIsWrittenOncePerHardwareAndAgainForTheChosenDevice)
{
    // Two outputs of one sound card share its hardware ID. The block goes to
    // the first one's values and is written again when the second is chosen.
    auto second = onboard;
    second.devicePath = "alsa_output.pci-0000_00_1f.3.analog-surround-51";
    TempDriverSettings t;
    const auto block = "APP\\" + DriverSettings::nameHash (onboard.hardwareId);

    // onboard comes first and is not chosen, so the shared block would hold flag 0 if it were
    // written only once. Choosing second has to write it again with the flag.
    VirtualDriverConfig::write (t.settings, "APP", { onboard, second }, {}, second.devicePath, {}, 2);
    EXPECT_EQ (t.settings.getValue (block, "Flags"), DriverSettings::chosenFlag);

    // Now the chosen device comes first, and second, handled after it with the same block, must
    // leave the flag alone.
    VirtualDriverConfig::write (t.settings, "APP", { onboard, second }, {}, onboard.devicePath, {}, 2);
    EXPECT_EQ (t.settings.getValue (block, "Flags"), DriverSettings::chosenFlag);   // a later device does not reset it
    // Only the block is shared. The second device's own key has to go back to 0, although the
    // previous call had chosen that device in this same file.
    EXPECT_EQ (t.settings.getValue (block + "\\" + DriverSettings::nameHash (second.devicePath), "Flags"), 0u);
}

TEST (DeviceSwitcherTexts, EveryBoxSaysWhatToDo)
{
    using Box = DeviceSwitcher::Box;
    for (auto box : { Box::noCard, Box::noCapture, Box::noPlayback, Box::noHardware, Box::engineOpenFailed, Box::engineRunsElsewhere,
                      Box::settingsNotSaved })
    {
        const auto text = DeviceSwitcher::messageText (box, "----");
        EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("请"))) << text;   // an instruction to the user
    }
    EXPECT_TRUE (DeviceSwitcher::messageText (Box::engineOpenFailed, "No such device: x").contains ("No such device: x"));
    EXPECT_TRUE (DeviceSwitcher::messageText (Box::noCapture).contains (juce::String::fromUTF8 ("麦克风")));

    // JACK at another rate: the hint is the rate, not the buffer size.
    const auto rate = DeviceSwitcher::messageText (Box::engineOpenFailed, juce::String::fromUTF8 (MyASIOManager::rateMismatchText)
                                                                        + " (JACK: 48000 Hz, engine: 44100 Hz)");
    EXPECT_TRUE (rate.contains ("48000 Hz") && rate.contains (juce::String::fromUTF8 ("采样率改为"))) << rate;
    EXPECT_FALSE (rate.contains (juce::String::fromUTF8 ("缓冲区"))) << rate;
}
