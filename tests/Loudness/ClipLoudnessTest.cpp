// Cheer clips at one loudness: real MP3 files (made with sox and lame),
// decoded by the clip player program and measured on import.

#include "Loudness/ClipLoudness.h"
#include "CheerBoard/ClipPlayer.h"
#include "CheerBoard/SoundLibrary.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    juce::String onPath (const juce::String& program)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (juce::File (folder).getChildFile (program).existsAsFile())
                return juce::File (folder).getChildFile (program).getFullPathName();
        return {};
    }

    /** A tone of the given peak level (dBFS) as an MP3. */
    juce::File makeClip (const juce::File& folder, const juce::String& name, double peakDb)
    {
        const auto wav = folder.getChildFile (name + ".wav"), mp3 = folder.getChildFile (name + ".mp3");
        juce::ChildProcess sox, lame;
        sox.start (juce::StringArray { onPath ("sox"), "-n", "-r", "44100", "-c", "2", wav.getFullPathName(), "synth", "4",
                                       "sine", "1000", "gain", juce::String (peakDb) });
        sox.waitForProcessToFinish (10000);
        lame.start (juce::StringArray { onPath ("lame"), "--quiet", "-b", "192", wav.getFullPathName(), mp3.getFullPathName() });
        lame.waitForProcessToFinish (10000);
        return mp3;
    }
}

TEST (ClipLoudness, GivesEachClipTheGainToTheTargetWithinThePeakAndTheRange)
{
    struct Case { float integrated, truePeak, gain; };
    const Case cases[] = {
        { -26.0f, -14.0f, 10.0f },    // plain: to the target
        { -30.0f, -10.0f, 9.0f },     // the peak allows no more than 9 dB
        { -40.0f, -30.0f, 12.0f },    // never more than 12 dB
        { -6.0f, -0.5f, -10.0f },     // loud clips come down
        { -16.0f, 2.0f, -3.0f },      // on target but over the peak limit
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ClipLoudness::gainDbFor ({ c.integrated, c.truePeak }), c.gain) << c.integrated << " " << c.truePeak;
}

TEST (ClipLoudness, ImportedClipsPlayAtOneLoudness)
{
    if (onPath ("sox").isEmpty() || onPath ("lame").isEmpty() || ClipPlayer::findPlayerProgram() == juce::File())
        GTEST_SKIP() << "sox, lame or mpg123 missing";

    TempProgramFolder home;
    const auto sources = home.file ("incoming");
    sources.createDirectory();
    const auto quiet = makeClip (sources, "quiet", -24.0), loud = makeClip (sources, "loud", -6.0);
    ASSERT_TRUE (quiet.existsAsFile() && loud.existsAsFile());

    home.file ("sound/Applause").createDirectory();
    const auto written = SoundLibrary::importSounds ("Applause", { quiet, loud });
    ASSERT_EQ (written.size(), 2);
    ASSERT_TRUE (ClipLoudness::waitUntilMeasured (20000));

    // Each measured as it is now, and its stored gain brings it to the target.
    for (const auto& clip : written)
    {
        SCOPED_TRACE (clip.getFileName().toStdString());
        const auto figures = ClipLoudness::measure (clip);
        ASSERT_TRUE (figures.has_value());
        const auto gain = ClipLoudness::storedGainDb (clip);
        ASSERT_TRUE (gain.has_value());
        EXPECT_NEAR (figures->integrated + *gain, ClipLoudness::targetLufs, 0.1f);
        EXPECT_LE (figures->truePeak + *gain, ClipLoudness::maxPeakDb + 0.01f);
    }

    // The player gets it on top of the volume: 6 dB is twice the factor.
    EXPECT_EQ (ClipPlayer::gainFor (500, 6.0206f), 2 * ClipPlayer::gainFor (500));

    // A clip replaced under the same name is measured again, not trusted.
    ASSERT_TRUE (loud.copyFileTo (written[0]));   // the same size, often the same second
    EXPECT_FALSE (ClipLoudness::storedGainDb (written[0]).has_value());
}

TEST (ClipLoudness, AFileThatIsNoMp3IsNotMeasured)
{
    TempProgramFolder home;
    const auto bad = home.file ("sound/x.mp3");
    bad.getParentDirectory().createDirectory();
    bad.replaceWithText ("not audio");
    EXPECT_FALSE (ClipLoudness::measure (bad).has_value());
    EXPECT_FALSE (ClipLoudness::measure (home.file ("missing.mp3")).has_value());
}
