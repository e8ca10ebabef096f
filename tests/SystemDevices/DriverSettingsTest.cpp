/*
 * These tests pin down a registry-like settings store that lives in an ini file: its name hashes,
 * its nested keys and values, and how it loads and saves. Tests that touch the store first build a
 * temporary config folder, because the file's path comes from XDG_CONFIG_HOME. Only then do they
 * construct the store, which reads the file at that moment. Edits reach other instances through
 * save() and a newly constructed store.
 */
#include "SystemDevices/DriverSettings.h"

#include <gtest/gtest.h>

namespace
{
    /** XDG_CONFIG_HOME pointing at a fresh folder while the object lives. */
    struct TempConfigHome
    {
        TempConfigHome()
        {
            previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
            // createTempFile only picks an unused name, so the directory must be created before
            // the variable points to it.
            folder = juce::File::createTempFile ("config");
            folder.createDirectory();
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TempConfigHome()
        {
            // An empty string stands for "was not set", so the variable is removed rather than
            // left defined but empty.
            if (previous.isEmpty())
                unsetenv ("XDG_CONFIG_HOME");
            else
                setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::File folder;
        juce::String previous;
    };
}

TEST (DriverSettings, NameHash)
{
    const std::pair<const char*, const char*> cases[] = {
        { "abc", "00000618" }, { "a", "000000C2" }, { "", "00000000" },
    };
    for (auto [text, hash] : cases)
        EXPECT_EQ (DriverSettings::nameHash (text), hash) << text;

    // The number behind the text form: 1560 is 0x618, padded to "00000618", and 194 is 0xC2.
    EXPECT_EQ (DriverSettings::nameHashValue ("abc"), 1560u);
    EXPECT_EQ (DriverSettings::nameHashValue ("a"), 194u);
    EXPECT_EQ (DriverSettings::nameHash ("/usr/bin/zuvtone").length(), 8);
    EXPECT_EQ (DriverSettings::pinKey (3), "00000003");
}

TEST (DriverSettings, DeviceBlocks)
{
    TempConfigHome home;
    DriverSettings s;

    // The third argument decides Flags: true stores 0x80000000 and false stores 0. The second is a
    // buffer choice, where 3 becomes 882 frames and 7 becomes 441.
    s.writeDeviceSettings ("APP\\HW", 3, true);
    s.writeDeviceSettings ("Defaults\\HW", 7, false);

    const std::pair<const char*, juce::uint32> chosen[] = {
        { "BufferPosition", 12 }, { "BufferSize", 882 }, { "Flags", 0x80000000u },
        { "KernelBuffers", 2 }, { "LtcyIn", 0 }, { "LtcyOut", 0 },
    };
    for (auto [name, value] : chosen)
        EXPECT_EQ (s.getValue ("APP\\HW", name), std::optional<juce::uint32> (value)) << name;

    EXPECT_EQ (s.getValue ("Defaults\\HW", "BufferSize"), std::optional<juce::uint32> (441));
    EXPECT_EQ (s.getValue ("Defaults\\HW", "Flags"), std::optional<juce::uint32> (0));
    EXPECT_EQ (DriverSettings::bufferChoiceToFrames (1), 220);
    EXPECT_EQ (DriverSettings::bufferChoiceToFrames (4), 1764);
}

TEST (DriverSettings, KeysBehaveLikeRegistryKeysAndSurviveASave)
{
    TempConfigHome home;
    const auto file = home.folder.getChildFile ("zuvtone/driver-settings.ini");
    ASSERT_EQ (DriverSettings::getDefaultFile(), file);

    {
        DriverSettings s;
        EXPECT_FALSE (s.keyExists ("A"));
        s.setValue ("A\\B\\C", "Flags", 0x80000000u);
        s.setValue ("a\\b\\c", "flags", 5);        // same key, same value: case does not matter
        s.setValue ("A\\B\\D", "Flags", 1);
        s.setValue ("Defaults\\B", "BufferSize", 441);
        EXPECT_TRUE (s.keyExists ("a\\b"));         // parents exist
        EXPECT_EQ (s.getValue ("A\\B\\C", "FLAGS"), std::optional<juce::uint32> (5));
        EXPECT_EQ (s.getSubKeys ("A\\B").joinIntoString (","), "C,D");
        // The value sits on A\B\C and A\B\D; a parent key does not expose its children's values.
        EXPECT_FALSE (s.valueExists ("A\\B", "Flags"));
        ASSERT_TRUE (s.save());
    }

    EXPECT_TRUE (file.existsAsFile());

    // A second instance shares nothing with the first one, so these values can only come from the
    // saved file.
    DriverSettings s;
    EXPECT_EQ (s.getValue ("A\\B\\C", "Flags"), std::optional<juce::uint32> (5));
    EXPECT_EQ (s.getValue ("Defaults\\B", "BufferSize"), std::optional<juce::uint32> (441));

    // Deleting a key takes its whole subtree but leaves its parent, here A, in place.
    s.deleteKey ("A\\B");
    EXPECT_FALSE (s.keyExists ("A\\B\\C"));
    EXPECT_FALSE (s.keyExists ("A\\B"));
    EXPECT_TRUE (s.keyExists ("A"));
    EXPECT_TRUE (s.keyExists ("Defaults\\B"));

    // The empty path means the root, so this clears every key.
    s.deleteKey ({});
    EXPECT_FALSE (s.keyExists ("Defaults"));
    ASSERT_TRUE (s.save());
    EXPECT_TRUE (DriverSettings().getSubKeys ({}).isEmpty());
}

TEST (DriverSettings, DamagedLinesAreSkippedTheRestIsRead)
{
    TempConfigHome home;
    const auto file = DriverSettings::getDefaultFile();
    file.getParentDirectory().createDirectory();
    // Each bad line breaks one rule: no section yet, no "dword:" prefix, non-hex digits, or nine
    // digits where 32 bits hold eight. The last section shows loading carries on, since 0x1B9 is
    // 256 + 176 + 9 = 441.
    ASSERT_TRUE (file.replaceWithText ("garbage\nFlags=dword:1\n[K]\nFlags=dword:80000000\nBufferSize=441\n"
                                       "KernelBuffers=dword:zz\nLtcyIn=dword:123456789\n[L\\M]\r\nBufferSize=dword:000001B9\r\n"));

    DriverSettings s;
    EXPECT_EQ (s.getValue ("K", "Flags"), std::optional<juce::uint32> (0x80000000u));
    EXPECT_FALSE (s.valueExists ("K", "BufferSize"));
    EXPECT_FALSE (s.valueExists ("K", "KernelBuffers"));
    EXPECT_FALSE (s.valueExists ("K", "LtcyIn"));
    EXPECT_EQ (s.getValue ("L\\M", "BufferSize"), std::optional<juce::uint32> (441));
}

TEST (DriverSettings, ChosenDeviceAndBufferLength)
{
    TempConfigHome home;
    DriverSettings s;
    const auto app = DriverSettings::nameHash ("/x/Zuvtone");
    // Keys nest as application hash, hardware hash, endpoint hash. The buffer length is kept at
    // the hardware level, and the chosen flag is looked up at the endpoint level.
    const auto hw = app + "\\" + DriverSettings::nameHash ("usb\\VID_1234&PID_ABCD");

    s.writeDeviceSettings (hw, 4, true);
    s.setValue (hw + "\\" + DriverSettings::nameHash ("alsa_output.usb"), "Flags", DriverSettings::chosenFlag);
    // This endpoint exists with Flags 0, so the flag set on its hardware key must not count for
    // it.
    s.setValue (hw + "\\" + DriverSettings::nameHash ("alsa_output.other"), "Flags", 0);

    EXPECT_TRUE (s.isChosenDevice (app, "usb\\VID_1234&PID_ABCD", "alsa_output.usb"));
    EXPECT_FALSE (s.isChosenDevice (app, "usb\\VID_1234&PID_ABCD", "alsa_output.other"));
    EXPECT_FALSE (s.isChosenDevice (DriverSettings::nameHash ("/y"), "usb\\VID_1234&PID_ABCD", "alsa_output.usb"));
    EXPECT_EQ (s.getBufferFrames (app, "usb\\VID_1234&PID_ABCD"), std::optional<int> (1764));
    // Hardware without a key yields an empty optional, not a default length, so callers must
    // handle that case.
    EXPECT_FALSE (s.getBufferFrames (app, "pci").has_value());
}
