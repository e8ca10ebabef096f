/*
 * Checks how settings survive the trip to and from setting/set.ini, from a missing file to one
 * that is damaged, oversized or not a file at all. Each file test creates a temporary program
 * folder first, because the settings path is resolved through it, then plants text or raw bytes
 * and reads them back through AppSettings. ProfileFile is called directly for writes by section
 * and key and for repairs, ProfileText to see what damage a decode reports. The damage tests share
 * one table of files that all hold the same four settings, so one helper can check every row
 * before and after a repair or write.
 */
#include "App/AppSettings.h"
#include "App/AppTexts.h"
#include "App/ProfileFile.h"
#include "App/ProfileText.h"
#include "App/ProgramFolder.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // Takes ASCII only, as the text passes through a juce::String; tests that need exact bytes use
    // replaceWithData. A failed ASSERT leaves just this helper, and the calling test goes on.
    void writeSettings (const TempProgramFolder& home, const char* text)
    {
        ASSERT_TRUE (home.file ("setting/set.ini").replaceWithText (text));
    }
}

TEST (Settings, EmptyOrAbsentFileGivesTheDefaults)
{
    // Null means that nothing is written at all, unlike the empty string, which creates an empty
    // file. The last entry has the right key in the wrong section: MusicVol must read as 70, not
    // 5.
    for (const char* content : { (const char*) nullptr, "", "[set]\r\n", "[other]\r\nMusicVol=5\r\n" })
    {
        TempProgramFolder home;
        if (content != nullptr)
            writeSettings (home, content);

        EXPECT_EQ (AppSettings::getMusicVol(), 70);
        EXPECT_EQ (AppSettings::getMicVol(), 100);
        EXPECT_EQ (AppSettings::getMonitorVol(), 80);
        EXPECT_EQ (AppSettings::getNotMixVol(), 70);
        EXPECT_EQ (AppSettings::getRecVol(), 90);
        EXPECT_EQ (AppSettings::getBufferSize(), 2);
        EXPECT_TRUE (AppSettings::getMicClear());
        EXPECT_EQ (AppSettings::getMicClearValue(), 25);
        EXPECT_EQ (AppSettings::getMicClearThreshold(), 25);
        EXPECT_EQ (AppSettings::getMicChannelCopy(), 0);
        EXPECT_EQ (AppSettings::getAssistSoundVolume(), 1000);
        EXPECT_EQ (AppSettings::getAssistSoundKeySwitch(), 1);
        EXPECT_EQ (AppSettings::getDefaultInternalDeviceType(), "");
        EXPECT_EQ (AppSettings::getDefaultInternalPlayDevice(), "");
    }
}

TEST (Settings, OutOfRangeValuesReadAsTheirFallbacks)
{
    TempProgramFolder home;
    // A value out of range gives the setting's default, not the nearest limit: 150 reads as 70 and
    // -1 as 100.
    writeSettings (home, "[set]\r\nMusicVol=150\r\nMicVol=-1\r\nBufferSize=7\r\nMicClearValue=40\r\n"
                         "MicClearThreshold=-3\r\nMonitorVol=abc\r\nRecVol= 12 dB\r\nNotMixVol=\r\n");

    EXPECT_EQ (AppSettings::getMusicVol(), 70);
    EXPECT_EQ (AppSettings::getMicVol(), 100);
    EXPECT_EQ (AppSettings::getBufferSize(), 2);
    EXPECT_EQ (AppSettings::getMicClearValue(), 25);
    EXPECT_EQ (AppSettings::getMicClearThreshold(), 25);   // negative counts as above 25
    EXPECT_EQ (AppSettings::getMonitorVol(), 0);    // no digits parse as 0, which is in range
    EXPECT_EQ (AppSettings::getRecVol(), 12);       // leading number, the rest ignored
    EXPECT_EQ (AppSettings::getNotMixVol(), 70);    // empty value counts as absent
}

TEST (Settings, TheStoredSampleRateIsOneTheEngineOffersOr44100)
{
    // What the engine settings write ("44100", "48000", "96000", formerly empty) and what a hand may have.
    const std::pair<const char*, int> cases[] = {
        { "48000", 48000 }, { "96000", 96000 }, { "44100", 44100 }, { "", 44100 }, { " 48000 ", 48000 },
        { "22050", 44100 }, { "48000Hz", 44100 }, { "abc", 44100 },
    };
    for (auto& [stored, expected] : cases)
    {
        TempProgramFolder home;
        // toRawUTF8 points into the temporary string, which lives until the end of this statement.
        // Keeping the pointer in a variable for a later call would leave it dangling.
        writeSettings (home, (juce::String ("[set]\r\nSampleRate=") + stored + "\r\n").toRawUTF8());
        EXPECT_EQ (AppSettings::getSampleRate(), expected) << "SampleRate=" << stored;
    }

    TempProgramFolder home;
    EXPECT_EQ (AppSettings::getSampleRate(), 44100) << "without a file";
    AppSettings::setSampleRate ("96000");
    EXPECT_EQ (AppSettings::getSampleRate(), 96000) << "a write is read back";
}

TEST (Settings, ProfileIntegerParsing)
{
    // Parsing skips leading spaces, takes a sign or a 0x prefix and stops at the first character
    // that does not fit: 0x1F is 1 * 16 + 15 = 31. Text without digits gives 0, so a caller cannot
    // tell it from a stored 0.
    const std::pair<const char*, int> cases[] = {
        { "42", 42 }, { "  7", 7 }, { "-3", -3 }, { "+5", 5 }, { "0x1F", 31 }, { "12abc", 12 }, { "x", 0 }, { "", 0 },
    };
    for (auto& [text, expected] : cases)
        EXPECT_EQ (ProfileFile::parseProfileInt (text), expected) << text;
}

TEST (Settings, LongDeviceNamesAreCutToTheirBuffers)
{
    TempProgramFolder home;
    // The limits count characters, not bytes: this one takes three bytes in UTF-8, so the name is
    // 1800 bytes long.
    const auto longName = juce::String::repeatedString ("设", 600);
    AppSettings::setDefaultInternalPlayDevice (longName);

    EXPECT_EQ (AppSettings::getDefaultInternalPlayDevice().length(), 499);
    // A size of 512 returns 511 characters, one fewer than the size, and more than the 499 of the
    // default. So the cut happens on reading, and the file holds more than the default read
    // returns.
    EXPECT_EQ (AppSettings::getDefaultInternalPlayDevice (512).length(), 511);
    EXPECT_EQ (AppSettings::getDefaultInternalPlayDevice(), longName.substring (0, 499));
}

TEST (Settings, EveryReadSeesTheLastWriteAndOtherLinesStay)
{
    TempProgramFolder home;
    writeSettings (home, "; kept comment\r\n[other]\r\nMusicVol=1\r\n[set]\r\nRecVol=10\r\n");

    AppSettings::setMusicVol (33);
    EXPECT_EQ (AppSettings::getMusicVol(), 33);

    // Another writer changes the file behind our back: the next read sees it.
    const auto path = getSettingsPath();
    // Section and key are matched without regard to case, so this write replaces the MusicVol line
    // made above and does not add a second one.
    ASSERT_TRUE (ProfileFile::writeString ("SET", "musicvol", "44", path));
    EXPECT_EQ (AppSettings::getMusicVol(), 44);

    AppSettings::setRecVol (55);
    AppSettings::setMicClear (false);
    AppSettings::setSampleRate ("48000");

    const auto text = home.file ("setting/set.ini").loadFileAsString();
    EXPECT_TRUE (text.contains ("; kept comment"));
    // The same key in another section must come through all these writes unchanged.
    EXPECT_TRUE (text.contains ("[other]\r\nMusicVol=1\r\n"));
    EXPECT_TRUE (text.contains ("RecVol=55"));
    EXPECT_TRUE (text.contains ("MicClear=0"));
    EXPECT_TRUE (text.contains ("SampleRate=48000"));
    EXPECT_FALSE (AppSettings::getMicClear());
    // The shorter text starts one character later, so both searches meet only if the first and the
    // last match are the same line: found at 60 and 61, 61 - 1 = 60. If neither is found, -1 is
    // compared with -2 and the check still fails.
    EXPECT_EQ (text.indexOf ("musicvol=44"), text.lastIndexOf ("usicvol=44") - 1);   // replaced in place, once
}

TEST (Settings, AFileStartingWithByteOrderMarksKeepsItsFirstSection)
{
    // An editor that saved a marked file as text marks it twice. Rewritten
    // without marks, its first section must stay the one the value went to.
    for (const char* marks : { "\xef\xbb\xbf", "\xef\xbb\xbf\xef\xbb\xbf" })
    {
        TempProgramFolder home;
        const auto text = std::string (marks) + "[Set]\r\nRecVol=10\r\n";
        ASSERT_TRUE (home.file ("setting/set.ini").replaceWithData (text.data(), text.size()));
        const auto path = getSettingsPath();
        // A mark left stuck to the header would hide the section, and RecVol would read as its
        // default of 90. The ASSERT settles that reading works before the write is judged. Each
        // mark is three bytes, hence the division in the message.
        ASSERT_EQ (AppSettings::getRecVol(), 10) << "marks: " << strlen (marks) / 3;

        ASSERT_TRUE (ProfileFile::writeString ("Set", "MusicVol", "42", path));
        EXPECT_EQ (AppSettings::getMusicVol(), 42) << "marks: " << strlen (marks) / 3;
        EXPECT_EQ (AppSettings::getRecVol(), 10) << "marks: " << strlen (marks) / 3;
    }
}

TEST (Settings, AWriteIntoAMissingFolderChangesNothing)
{
    TempProgramFolder home;
    // The setter does not create the folder again, so the value is lost without an error and the
    // next read gives the default.
    home.file ("setting").deleteRecursively();

    AppSettings::setMusicVol (10);
    EXPECT_EQ (AppSettings::getMusicVol(), 70);
    EXPECT_FALSE (home.file ("setting/set.ini").exists());
}

TEST (Settings, BufferChoiceToFrames)
{
    // Each choice doubles the one before, with 220 as half of 441 rounded down. An unknown choice
    // such as 7 gets the frames of choice 2, which is also what an invalid BufferSize reads as.
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (1), 220);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (2), 441);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (3), 882);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (4), 1764);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (7), 441);
}

TEST (AppTexts, KnownAndUnknownKeys)
{
    EXPECT_EQ (AppTexts::get (13), juce::String::fromUTF8 ("当前效果:"));
    EXPECT_EQ (AppTexts::get (41), "\\setting\\set.ini");
    EXPECT_EQ (AppTexts::get (65), juce::String::fromUTF8 ("闪避"));
    // Keys have gaps: 43 lies between known ones and gives an empty text, just like 0 and 66 at
    // the ends.
    EXPECT_EQ (AppTexts::get (43), "");
    EXPECT_EQ (AppTexts::get (0), "");
    EXPECT_EQ (AppTexts::get (66), "");
}

namespace
{
    /** The settings as Windows tools and damage leave them. Each holds MusicVol=33,
        MicVol=44, RecVol=55 and a Chinese device name. */
    std::string utf16 (const std::u16string& text, bool bigEndian)
    {
        // The byte-order mark comes first, in the same byte order as the text after it.
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (auto unit : text)
        {
            // Splits each unit into its two bytes. The bracket, 005B, becomes 5B 00 in
            // little-endian and 00 5B in big-endian order, so plain ASCII text is half NUL bytes.
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    }

    const std::u16string plainText = u"[set]\r\nMusicVol=33\r\nDefaultInternalPlayDevice=耳机(USB)\r\nMicVol=44\r\nRecVol=55\r\n";

    // "耳机" in GBK is B6 FA BB FA.
    const std::string gbkDevice = "DefaultInternalPlayDevice=\xb6\xfa\xbb\xfa(USB)";

    struct DamagedSettings
    {
        const char* what;
        // A std::string carries its own length, which matters because several of these files
        // contain NUL bytes.
        std::string bytes;
        // The flags decode should report, combined with | when a file has more than one kind of
        // damage.
        int damage;
    };

    std::vector<DamagedSettings> damagedSettingsFiles()
    {
        // The explicit lengths keep a NUL inside the literal, where a plain C string would end. In
        // the fourth row they add up as 7 for the header line, 11 for MusicVol=33, 1 for the NUL
        // and 11 for MicVol=44 with its line end: 30. A changed literal needs a new count.
        return {
            { "UTF-16 LE with its mark", utf16 (plainText, false), ProfileText::utf16 },
            { "UTF-16 BE with its mark", utf16 (plainText, true), ProfileText::utf16 },
            { "GBK values", "[set]\r\nMusicVol=33\r\n" + gbkDevice + "\r\nMicVol=44\r\nRecVol=55\r\n", ProfileText::gbk },
            { "NUL bytes ending lines",
              std::string ("[set]\r\nMusicVol=33\0MicVol=44\r\n", 30) + std::string (12, '\0')
                  + "RecVol=55\r\nDefaultInternalPlayDevice=\xe8\x80\xb3\xe6\x9c\xba(USB)\r\n",
              ProfileText::nulBytes },
            { "NULs before a byte-order mark",
              std::string (4, '\0') + "\xef\xbb\xbf[set]\r\nMusicVol=33\r\nMicVol=44\r\nRecVol=55\r\n"
                  "DefaultInternalPlayDevice=\xe8\x80\xb3\xe6\x9c\xba(USB)\r\n",
              ProfileText::nulBytes },
            { "GBK and a NUL run",
              std::string ("[set]\r\nMusicVol=33\r\n", 20) + std::string (3, '\0') + gbkDevice + "\nMicVol=44\nRecVol=55\n",
              ProfileText::gbk | ProfileText::nulBytes },
        };
    }

    // The numbers would survive a wrong guess at the encoding; the Chinese device name shows that
    // the text was decoded properly.
    void expectAllSettings (const char* what)
    {
        EXPECT_EQ (AppSettings::getMusicVol(), 33) << what;
        EXPECT_EQ (AppSettings::getMicVol(), 44) << what;
        EXPECT_EQ (AppSettings::getRecVol(), 55) << what;
        EXPECT_EQ (AppSettings::getDefaultInternalPlayDevice(), juce::String::fromUTF8 ("耳机(USB)")) << what;
    }

    // Compares files without any text conversion. A file that cannot be loaded gives an empty
    // block, which then differs from the expected bytes.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}

TEST (Settings, DamagedOrForeignFilesAreReadWholeRepairedOnceAndKept)
{
    for (const auto& damaged : damagedSettingsFiles())
    {
        TempProgramFolder home;
        const auto file = home.file ("setting/set.ini");
        ASSERT_TRUE (file.replaceWithData (damaged.bytes.data(), damaged.bytes.size()));
        const juce::MemoryBlock original (damaged.bytes.data(), damaged.bytes.size());

        EXPECT_EQ (ProfileText::decode (damaged.bytes.data(), damaged.bytes.size()).damage, damaged.damage) << damaged.what;
        // The settings must be readable from the damaged file itself, before any repair has run.
        expectAllSettings (damaged.what);

        // Repaired: the copy holds the file as it was, the file is our UTF-8 with everything it held.
        const auto notice = ProfileFile::repair (getSettingsPath());
        EXPECT_TRUE (notice.contains ("set.ini.bad")) << damaged.what << ": " << notice;
        EXPECT_EQ (bytesOf (ProfileFile::damagedCopyOf (file)), original) << damaged.what;
        const auto repaired = bytesOf (file);
        EXPECT_EQ (ProfileText::decode (repaired.getData(), repaired.getSize()).damage, 0) << damaged.what;
        // If each NUL became a line end of its own, the row with twelve of them would be left with
        // a stretch of blank lines.
        EXPECT_FALSE (repaired.toString().contains ("\r\n\r\n")) << damaged.what << ": a run of NULs is one line end";
        expectAllSettings (damaged.what);

        // Said once: the repaired file needs nothing more.
        EXPECT_EQ (ProfileFile::repair (getSettingsPath()), "") << damaged.what;

        AppSettings::setMonitorVol (66);
        expectAllSettings (damaged.what);
        EXPECT_EQ (AppSettings::getMonitorVol(), 66) << damaged.what;
    }
}

TEST (Settings, AWriteToADamagedFileKeepsEverythingItHeldAndACopy)
{
    for (const auto& damaged : damagedSettingsFiles())
    {
        TempProgramFolder home;
        const auto file = home.file ("setting/set.ini");
        ASSERT_TRUE (file.replaceWithData (damaged.bytes.data(), damaged.bytes.size()));

        // No repair is called here: the setter itself has to keep a copy of the damaged bytes
        // before it rewrites the file.
        AppSettings::setMonitorVol (66);
        expectAllSettings (damaged.what);
        EXPECT_EQ (AppSettings::getMonitorVol(), 66) << damaged.what;
        EXPECT_EQ (bytesOf (ProfileFile::damagedCopyOf (file)), juce::MemoryBlock (damaged.bytes.data(), damaged.bytes.size()))
            << damaged.what;
    }
}

TEST (Settings, APlainFileNeedsNoRepairAndLeavesNoCopy)
{
    // A single byte-order mark, bare line feeds and an empty file do not count as damage. The
    // write below must not leave a copy behind either.
    for (const char* text : { "[set]\r\nMusicVol=33\r\n", "\xef\xbb\xbf[set]\nMusicVol=33\n", "" })
    {
        TempProgramFolder home;
        const auto file = home.file ("setting/set.ini");
        ASSERT_TRUE (file.replaceWithData (text, strlen (text)));
        EXPECT_EQ (ProfileFile::repair (getSettingsPath()), "");
        AppSettings::setMonitorVol (66);
        EXPECT_FALSE (ProfileFile::damagedCopyOf (file).exists()) << text;
    }
}

TEST (Settings, BytesOfNoEncodingBecomeReplacementsButTheCopyKeepsThem)
{
    TempProgramFolder home;
    const auto file = home.file ("setting/set.ini");
    // FF can begin neither a UTF-8 sequence nor a GBK pair. The FF FE here stands in the middle of
    // the file, so it is not a UTF-16 mark.
    const std::string text = "[set]\r\nMusicVol=33\r\nAssistSoundDevice=\xff\xfe\xfd\x80\r\nMicVol=44\r\n";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    EXPECT_EQ (ProfileText::decode (text.data(), text.size()).damage, ProfileText::invalidBytes);
    EXPECT_TRUE (ProfileFile::repair (getSettingsPath()).isNotEmpty());
    // The damage stays within its own line; the settings before and after it still read normally.
    EXPECT_EQ (AppSettings::getMusicVol(), 33);
    EXPECT_EQ (AppSettings::getMicVol(), 44);
    EXPECT_EQ (bytesOf (ProfileFile::damagedCopyOf (file)), juce::MemoryBlock (text.data(), text.size()));
}

TEST (Settings, ASettingsFileThatIsNoRegularFileIsNeitherReadNorReplaced)
{
    TempProgramFolder home;
    const auto file = home.file ("setting/set.ini");
    // Reading this device never reaches an end, so loading the whole file without checking its
    // kind first would hang the test.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));

    EXPECT_EQ (AppSettings::getMusicVol(), 70);
    EXPECT_TRUE (ProfileFile::repair (getSettingsPath()).isNotEmpty());
    AppSettings::setMusicVol (10);
    // A write that replaced the file would leave a regular file where the link was.
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (file.getLinkedTarget(), juce::File ("/dev/zero"));
}

TEST (Settings, ASettingsFileTooLargeToBeOneIsMovedAside)
{
    TempProgramFolder home;
    const auto file = home.file ("setting/set.ini");
    {
        // The inner scope closes the stream, so everything is on disk before the size is taken.
        juce::FileOutputStream out (file);
        out << "[set]\r\nMusicVol=33\r\n";
        // A padding line is 1023 + 2 = 1025 bytes; 1100 of them and the 20 bytes of settings make
        // 1,127,520, a little over 1 MiB. They are comment lines, so only the size is unusual.
        juce::String padding = juce::String::repeatedString (";", 1023) + "\r\n";
        for (int i = 0; i < 1100; ++i)
            out << padding;
    }
    const auto size = file.getSize();

    // The default comes back although MusicVol=33 is at the very top: an oversized file is not
    // read even in part.
    EXPECT_EQ (AppSettings::getMusicVol(), 70);
    EXPECT_TRUE (ProfileFile::repair (getSettingsPath()).contains ("set.ini.bad"));
    EXPECT_EQ (ProfileFile::damagedCopyOf (file).getSize(), size);
    // With the large file out of the way, a write starts a new one, and its value can be read
    // again.
    AppSettings::setMusicVol (10);
    EXPECT_EQ (AppSettings::getMusicVol(), 10);
}
