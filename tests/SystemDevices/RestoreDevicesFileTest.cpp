/*
 * These tests fix the format of the XML snapshot that records which audio devices to enable and
 * which were the defaults, and check how it is read back. A snapshot is filled in, written to the
 * default path and compared as bytes or parsed again. Reading reports a result code and fills a
 * separate object, which may hold devices even when the defaults section is absent. The last test
 * covers the messages shown for numeric restore results.
 */
#include "SystemDevices/RestoreDevicesFile.h"
#include "SystemDevices/DeviceSwitcher.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // The expected messages are not ASCII, and a plain juce::String built from a char pointer does
    // not decode UTF-8.
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
}

TEST (RestoreDevicesFile, WritesTheExactTextWithLfAndNoFinalLineEnd)
{
    // Must exist before getDefaultFile() is called, since the default path is expected inside this
    // folder.
    TempProgramFolder folder;

    RestoreDevicesFile snapshot;
    snapshot.devices = { "alsa_output.usb-0d8c_0014-00.analog-stereo", "fake_mic" };
    snapshot.playMultimedia = snapshot.playCommunications = juce::String ("alsa_output.usb-0d8c_0014-00.analog-stereo");
    // An optional that holds an empty string, not an empty optional: the element is still written,
    // just without text.
    snapshot.recordMultimedia = snapshot.recordCommunications = juce::String();   // no default found

    const auto file = RestoreDevicesFile::getDefaultFile();
    EXPECT_EQ (file, folder.file ("setting/restore-devices.xml"));
    ASSERT_TRUE (snapshot.write (file));

    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Devices>\n"
        "  <EnableDevices>\n"
        "    <Device>alsa_output.usb-0d8c_0014-00.analog-stereo</Device>\n"
        "    <Device>fake_mic</Device>\n"
        "  </EnableDevices>\n"
        "  <DefaultDevices>\n"
        "    <DefaultPlayMultimedia>alsa_output.usb-0d8c_0014-00.analog-stereo</DefaultPlayMultimedia>\n"
        "    <DefaultPlayCommunications>alsa_output.usb-0d8c_0014-00.analog-stereo</DefaultPlayCommunications>\n"
        "    <DefaultRecordMultimedia></DefaultRecordMultimedia>\n"
        "    <DefaultRecordCommunications></DefaultRecordCommunications>\n"
        "  </DefaultDevices>\n"
        "</Devices>";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String (expected));   // byte for byte: no BOM, LF only, no final LF
    // The length is checked on the raw bytes, so something the text comparison could hide, such as
    // a trailing zero byte, still fails.
    EXPECT_EQ (bytes.getSize(), std::strlen (expected));

    // An empty device list still has both section lines.
    EXPECT_TRUE (RestoreDevicesFile().toText().contains ("  <EnableDevices>\n  </EnableDevices>\n"));
}

TEST (RestoreDevicesFile, ReadResultsAndWhatEachOneApplies)
{
    TempProgramFolder folder;
    const auto file = folder.file ("setting/restore-devices.xml");

    struct Case
    {
        const char* name;
        const char* text;   // nullptr: no file
        RestoreDevicesFile::ReadResult result;
        int devices;
        bool playDefault;
    };

    // The outcomes step from no file to a full restore. An empty file counts as unparsable, not as
    // absent. Without DefaultDevices the two devices are still delivered. In the last case the
    // root's name is ignored, and every child of EnableDevices counts whatever its tag, so Device
    // "a" and X "b" make 2.
    const Case cases[] = {
        { "missing file", nullptr, RestoreDevicesFile::noFile, 0, false },
        { "not XML", "this is not xml <<", RestoreDevicesFile::notParsed, 0, false },
        { "empty file", "", RestoreDevicesFile::notParsed, 0, false },
        { "no EnableDevices", "<Devices><DefaultDevices/></Devices>", RestoreDevicesFile::noEnableDevices, 0, false },
        { "no DefaultDevices", "<Devices><EnableDevices><Device>a</Device><Device>b</Device></EnableDevices></Devices>",
          RestoreDevicesFile::noDefaultDevices, 2, false },
        { "complete, other root name and extra elements",
          "<Other><Extra/><EnableDevices><Device>a</Device><X>b</X></EnableDevices>"
          "<DefaultDevices><DefaultPlayMultimedia>a</DefaultPlayMultimedia><Unknown>z</Unknown></DefaultDevices></Other>",
          RestoreDevicesFile::restored, 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one path, so the previous case's file has to go first; otherwise the
        // null-text case would find it.
        file.deleteFile();
        if (c.text != nullptr)
            file.replaceWithText (c.text);

        // A new object for each case keeps devices or defaults from an earlier read out of the
        // counts below.
        RestoreDevicesFile read;
        EXPECT_EQ (RestoreDevicesFile::read (file, read), c.result);
        EXPECT_EQ (read.devices.size(), c.devices);
        EXPECT_EQ (read.playMultimedia.has_value(), c.playDefault);
        EXPECT_FALSE (read.recordMultimedia.has_value());   // absent elements stay absent, never ""
    }
}

// Covers the full round trip, including escaping: "effects<&>sink" has to be escaped on writing
// and come back unchanged, both in the device list and as a default.
TEST (RestoreDevicesFile, WrittenFileReadsBackWithEveryDefault)
{
    TempProgramFolder folder;
    RestoreDevicesFile snapshot;
    // PipeWire's device names may hold the characters XML reserves.
    snapshot.devices = { "fake_speakers", "fake_mic", "effects<&>sink" };
    snapshot.playMultimedia = snapshot.playCommunications = juce::String ("effects<&>sink");
    snapshot.recordMultimedia = snapshot.recordCommunications = juce::String ("fake_mic");
    ASSERT_TRUE (snapshot.write (RestoreDevicesFile::getDefaultFile()));

    RestoreDevicesFile read;
    // Asserted rather than expected, because the comparisons below mean nothing if the read did
    // not complete.
    ASSERT_EQ (RestoreDevicesFile::read (RestoreDevicesFile::getDefaultFile(), read), RestoreDevicesFile::restored);
    // StringArray equality also compares order, so the devices must come back in the sequence they
    // were written.
    EXPECT_EQ (read.devices, snapshot.devices);
    EXPECT_EQ (read.playMultimedia, snapshot.playMultimedia);
    EXPECT_EQ (read.playCommunications, snapshot.playCommunications);
    EXPECT_EQ (read.recordMultimedia, snapshot.recordMultimedia);
    EXPECT_EQ (read.recordCommunications, snapshot.recordCommunications);
}

TEST (RestoreDevicesFile, EmergencyRestoreTexts)
{
    EXPECT_EQ (DeviceSwitcher::restoreResultText (0), u8 ("恢复完成"));
    EXPECT_EQ (DeviceSwitcher::restoreResultText (1), u8 ("恢复失败:没有找到恢复文件"));
    // Results 2, 3 and 4 share the parse-failure message, so the text alone cannot tell them
    // apart; only 1 reports that no restore file was found.
    for (int result : { 2, 3, 4 })
        EXPECT_EQ (DeviceSwitcher::restoreResultText (result), u8 ("恢复失败:解析恢复文件失败"));
}
