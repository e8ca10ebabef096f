/*
 * Puts setting/set.ini into a temporary program folder and checks what the settings getters, the
 * profile functions and the text table return. Tests either write raw text and read it through
 * AppSettings, or store through AppSettings and inspect the raw text. The getters see the file as
 * it is at each call, so a test can change it between two reads. The temporary folder has to exist
 * before the first read or write.
 */
#include "App/AppSettings.h"
#include "App/AppTexts.h"
#include "App/ProfileFile.h"
#include "App/ProgramFolder.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // A failed ASSERT_TRUE leaves only this helper, so the calling test still runs on to its value
    // checks.
    void writeSettings (const TempProgramFolder& home, const char* text)
    {
        ASSERT_TRUE (home.file ("setting/set.ini").replaceWithText (text));
    }
}

TEST (Settings, EmptyOrAbsentFileGivesTheDefaults)
{
    // nullptr means no file at all. The last text has MusicVol=5 under [other], which must not
    // leak into [set]: the expected value stays 70.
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
    // Out-of-range numbers are not clamped: MicVol=-1 reads as its default 100, not as the low end
    // of its range.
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

TEST (Settings, ProfileIntegerParsing)
{
    // Leading blanks and a sign are accepted, and 0x starts a hexadecimal number: 0x1F is 16 + 15
    // = 31. Reading stops at the first character that does not fit, so no leading digits means 0.
    const std::pair<const char*, int> cases[] = {
        { "42", 42 }, { "  7", 7 }, { "-3", -3 }, { "+5", 5 }, { "0x1F", 31 }, { "12abc", 12 }, { "x", 0 }, { "", 0 },
    };
    for (auto& [text, expected] : cases)
        EXPECT_EQ (ProfileFile::parseProfileInt (text), expected) << text;
}

TEST (Settings, LongDeviceNamesAreCutToTheirBuffers)
{
    TempProgramFolder home;
    const auto longName = juce::String::repeatedString ("设", 600);
    AppSettings::setDefaultInternalPlayDevice (longName);

    // The limit includes one place for the terminator, as 512 giving 511 shows. It counts
    // characters, not the three UTF-8 bytes each of them takes.
    EXPECT_EQ (AppSettings::getDefaultInternalPlayDevice().length(), 499);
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
    // Section and key match whatever their case, so this hits the MusicVol entry of [set] and
    // leaves it in the new spelling.
    ASSERT_TRUE (ProfileFile::writeString ("SET", "musicvol", "44", path));
    EXPECT_EQ (AppSettings::getMusicVol(), 44);

    AppSettings::setRecVol (55);
    AppSettings::setMicClear (false);
    AppSettings::setSampleRate ("48000");

    const auto text = home.file ("setting/set.ini").loadFileAsString();
    EXPECT_TRUE (text.contains ("; kept comment"));
    EXPECT_TRUE (text.contains ("[other]\r\nMusicVol=1\r\n"));
    EXPECT_TRUE (text.contains ("RecVol=55"));
    EXPECT_TRUE (text.contains ("MicClear=0"));
    EXPECT_TRUE (text.contains ("SampleRate=48000"));
    EXPECT_FALSE (AppSettings::getMicClear());
    // With one entry at position p the shorter text is found at p + 1, so both sides are p. A
    // second entry would move the last match and part them.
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
        // Each mark is three bytes, so the division names the failing case as 1 or 2 marks.
        ASSERT_EQ (AppSettings::getRecVol(), 10) << "marks: " << strlen (marks) / 3;

        ASSERT_TRUE (ProfileFile::writeString ("Set", "MusicVol", "42", path));
        EXPECT_EQ (AppSettings::getMusicVol(), 42) << "marks: " << strlen (marks) / 3;
        EXPECT_EQ (AppSettings::getRecVol(), 10) << "marks: " << strlen (marks) / 3;
    }
}

TEST (Settings, AWriteIntoAMissingFolderChangesNothing)
{
    TempProgramFolder home;
    // Without its folder the file cannot be created, so the value 10 is lost and the next read
    // gives the default.
    home.file ("setting").deleteRecursively();

    AppSettings::setMusicVol (10);
    EXPECT_EQ (AppSettings::getMusicVol(), 70);
    EXPECT_FALSE (home.file ("setting/set.ini").exists());
}

TEST (Settings, BufferChoiceToFrames)
{
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (1), 220);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (2), 441);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (3), 882);
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (4), 1764);
    // An unknown choice gets the frames of choice 2.
    EXPECT_EQ (AppSettings::bufferChoiceToFrames (7), 441);
}

TEST (AppTexts, KnownAndUnknownKeys)
{
    EXPECT_EQ (AppTexts::get (13), juce::String::fromUTF8 ("当前效果:"));
    EXPECT_EQ (AppTexts::get (41), "\\setting\\set.ini");
    EXPECT_EQ (AppTexts::get (65), juce::String::fromUTF8 ("闪避"));
    EXPECT_EQ (AppTexts::get (43), "");
    EXPECT_EQ (AppTexts::get (0), "");
    EXPECT_EQ (AppTexts::get (66), "");
}
