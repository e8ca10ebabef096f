// The real player: Debian's mpg123, found on PATH, plays a clip into the test
// server's fake speakers at the chosen gain. The clip is made here: MPEG-1
// Layer I frames (mpg123 reads any MPEG audio layer from an ".mp3" file)
// carrying a steady tone in one subband, so no encoder is needed.

#include "CheerBoard/ClipPlayer.h"
#include "Loudness/ClipLoudness.h"
#include "CheerBoard/UI/AssistSoundPanel.h"
#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <csignal>

namespace
{
    namespace BoardTestProcess
    {
        bool exists (int pid) { return pid > 0 && ::kill (pid, 0) == 0; }
    }

    class BitWriter
    {
    public:
        void write (unsigned value, int bits)
        {
            for (int i = bits - 1; i >= 0; --i)
            {
                if (used % 8 == 0)
                    bytes.push_back (0);
                if ((value >> i) & 1u)
                    bytes.back() |= (uint8_t) (0x80u >> (used % 8));
                ++used;
            }
        }

        void padTo (size_t size) { bytes.resize (size, 0); used = (int) size * 8; }

        std::vector<uint8_t> bytes;

    private:
        int used = 0;
    };

    /** Mono 48 kHz, 128 kbit/s Layer I: 128-byte frames of 384 samples. Subband 2
        carries +A, 0, -A, 0, ...: a tone at the band's centre, 1875 Hz. */
    juce::MemoryBlock makeToneClip (double seconds)
    {
        constexpr int subband = 2, bitsPerSample = 4;
        const int frames = (int) (seconds * 48000 / 384);
        const unsigned pattern[] = { 15, 7, 0, 7 };   // about +1, 0, -1, 0 of the scale factor

        juce::MemoryBlock clip;
        for (int f = 0; f < frames; ++f)
        {
            BitWriter w;
            w.write (0xfff, 12);   // sync
            w.write (1, 1);        // MPEG-1
            w.write (3, 2);        // Layer I
            w.write (1, 1);        // no CRC
            w.write (4, 4);        // 128 kbit/s
            w.write (1, 2);        // 48 kHz
            w.write (0, 2);        // no padding, private bit
            w.write (3, 2);        // single channel
            w.write (0, 2);        // mode extension
            w.write (0, 4);        // copyright, original, emphasis

            for (int sb = 0; sb < 32; ++sb)
                w.write (sb == subband ? bitsPerSample - 1 : 0, 4);
            w.write (6, 6);        // scale factor 0.5
            for (int s = 0; s < 12; ++s)
                w.write (pattern[(f * 12 + s) % 4], bitsPerSample);

            w.padTo (128);
            clip.append (w.bytes.data(), w.bytes.size());
        }
        return clip;
    }

    /** The loudest 100 ms (RMS, full scale 1) of 1.5 s recorded from the fake speakers. */
    double loudestLevelWhilePlaying (ClipPlayer& player, const juce::String& clipPath, const juce::File& recording)
    {
        // Record from before the start, so a slow start of the player is still heard.
        ProgramProcess recorder ({ "/bin/sh", "-c", "timeout 2.5 parec --device=" + juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers")
                                                   + ".monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=10 > '"
                                                   + recording.getFullPathName() + "'" }, {});
        juce::Thread::sleep (300);
        player.playClip (clipPath);
        recorder.waitForExit (10000);
        player.stop();

        juce::MemoryBlock data;
        recording.loadFileAsData (data);
        const auto* samples = static_cast<const int16_t*> (data.getData());
        const auto count = data.getSize() / 2;

        double loudest = 0;
        for (size_t start = 0; start + 4800 <= count; start += 2400)
        {
            double sum = 0;
            for (size_t i = start; i < start + 4800; ++i)
                sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
            loudest = std::max (loudest, std::sqrt (sum / 4800));
        }
        return loudest;
    }
}

TEST (ClipPlayerAudio, Mpg123PlaysTheClipAtTheChosenVolume)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {}).isNotEmpty()) << "needs the test audio server";
    TempProgramFolder home;
    ASSERT_EQ (ClipPlayer::findPlayerProgram(), juce::File ("/usr/bin/mpg123"));

    // The player plays to the default sink; earlier tests may have left another one chosen.
    const auto speakers = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers");
    runCommand ({ "pactl", "set-default-sink", speakers });

    const auto clip = home.file ("sound/Test clips/tone 1.mp3");
    clip.getParentDirectory().createDirectory();
    const auto data = makeToneClip (3.0);
    ASSERT_TRUE (clip.replaceWithData (data.getData(), data.getSize()));

    // Measured first, as an imported clip is: every play then carries the
    // same loudness gain, and the volume alone makes the difference.
    ClipLoudness::measureLater ({ clip });
    ASSERT_TRUE (ClipLoudness::waitUntilMeasured (20000));

    ClipPlayer player;
    player.setClipVolume (1000);
    const auto full = loudestLevelWhilePlaying (player, "Test clips\\tone 1.mp3", home.file ("full.raw"));
    player.setClipVolume (100);
    const auto tenth = loudestLevelWhilePlaying (player, "Test clips\\tone 1.mp3", home.file ("tenth.raw"));
    player.setClipVolume (0);
    const auto silent = loudestLevelWhilePlaying (player, "Test clips\\tone 1.mp3", home.file ("silent.raw"));

    EXPECT_GT (full, 0.05) << "nothing reached the speakers";
    EXPECT_NEAR (tenth / full, 0.1, 0.03);
    EXPECT_LT (silent, 0.001);
}

TEST (ClipPlayerAudio, ATilesPlayButtonStopsItsPlayingClipAndShowsPlayAgainWhenTheClipEnds)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {}).isNotEmpty()) << "needs the test audio server";
    TempProgramFolder home;

    const auto folder = home.file ("sound/Test clips");
    folder.createDirectory();
    const auto longClip = makeToneClip (20.0), shortClip = makeToneClip (0.5);
    ASSERT_TRUE (folder.getChildFile ("long.mp3").replaceWithData (longClip.getData(), longClip.getSize()));
    juce::Thread::sleep (15);   // listed oldest first
    ASSERT_TRUE (folder.getChildFile ("short.mp3").replaceWithData (shortClip.getData(), shortClip.getSize()));

    AssistSoundPanel page;
    auto& grid = page.getLocalPanel().getSoundList().getGrid();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 2; }));
    auto& longTile = *grid.getTiles()[0];
    auto& shortTile = *grid.getTiles()[1];
    ASSERT_EQ (longTile.getSoundName(), "long");

    auto playerRuns = [&] { return BoardTestProcess::exists (grid.getPlayer().getPlayerPid()); };

    // First click plays and turns the button into a stop button; the second stops the clip.
    longTile.getPlayButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return longTile.isPlaying(); }));
    EXPECT_TRUE (playerRuns());
    EXPECT_FALSE (shortTile.isPlaying());
    const auto firstPid = grid.getPlayer().getPlayerPid();

    longTile.getPlayButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! longTile.isPlaying(); }));
    EXPECT_FALSE (BoardTestProcess::exists (firstPid)) << "the second click must stop the clip, not restart it";
    EXPECT_TRUE (grid.getPlayer().getPlayingClip().isEmpty());

    // Another tile's clip takes over the stop state; when it ends by itself, its tile shows play again.
    longTile.getPlayButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return longTile.isPlaying(); }));
    shortTile.getPlayButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return shortTile.isPlaying() && ! longTile.isPlaying(); }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! shortTile.isPlaying(); }, 10000)) << "the ended clip still shows stop";
    EXPECT_TRUE (grid.getPlayer().getPlayingClip().isEmpty());
}
