// The native PipeWire card link on the test environment's PipeWire
// (ZUV_SOUND_SERVER=pipewire scripts/test-env.sh; skipped on PulseAudio):
// audio goes both ways through the card, and the link keeps its own backlog
// in check from what its rings hold. Music is played into the card with
// pacat and what a streaming program hears is recorded with parec.

#include "Engine/CardLinkSelector.h"
#include "Engine/PipeWireCardLink.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "SystemDevices/VirtualCard.h"
#include "support/AudioSignals.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    constexpr int rate = 44100;
    constexpr int blockBytes = 441 * 8;   // 10 ms
    constexpr double tone = 440.0, toneAmplitude = 0.5;

    juce::StringArray pulseTool (const char* name, const juce::String& device, const juce::File& file)
    {
        return { "/usr/bin/" + juce::String (name), "--raw", "-d", device, "--format=float32le", "--rate=44100",
                 "--channels=2", "--latency-msec=10", file.getFullPathName() };
    }
}

class PipeWireCardLinkAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
        if (! CardLinkSelector::isPipeWireServer())
            GTEST_SKIP() << "the native link needs PipeWire (ZUV_SOUND_SERVER=pipewire)";
        juce::String error;
        ASSERT_TRUE (VirtualCard::create (pulse, rate, error)) << error;
        link.setArrivalEvent (&arrived);
        ASSERT_TRUE (link.open (rate)) << link.getLastError();
    }

    void TearDown() override
    {
        musicPlayer.reset();
        link.close();
        VirtualCard::remove (pulse);
    }

    void playMusic()
    {
        const auto file = home.file ("music.raw");
        ASSERT_TRUE (AudioSignals::writeTones (file, { { tone, toneAmplitude, toneAmplitude } }, 30.0));
        musicPlayer = std::make_unique<ProgramProcess> (pulseTool ("pacat", PulseNames::musicSink, file), juce::StringPairArray());
    }

    /** Fetches until the music stream delivers (idle sinks take a while to start). */
    bool waitForMusic()
    {
        for (int i = 0; i < 300; ++i)
        {
            if (link.fetchMusic (buffer.data(), (int) buffer.size()) > 0)
                return true;
            arrived.wait (10);
        }
        return false;
    }

    /** The amplitude of the tone in the second before the last quarter (the
        recording outlasts the sends a little), as the median of ten 100 ms windows. */
    static double level (const std::vector<float>& x)
    {
        const auto frames = (int) x.size() / 2;
        const auto start = juce::jmax (0, frames - rate - rate / 4);
        return AudioSignals::toneLevel (x, 0, tone, start, rate, rate / 10, rate);
    }

    TempProgramFolder home;
    PulseContext pulse { "pipewire card link test" };
    WakeSignal arrived;
    PipeWireCardLink link;
    std::unique_ptr<ProgramProcess> musicPlayer;
    std::vector<char> buffer = std::vector<char> (90112);
};

TEST_F (PipeWireCardLinkAudio, MusicComesInAtItsLevelAndWhatIsSentReachesTheVirtualMicrophone)
{
    playMusic();
    ASSERT_TRUE (waitForMusic()) << "the music sink's monitor delivers nothing";

    // Whatever music arrives goes straight back out, as the engine's mix
    // would send it: paced by the card's own clock, so the broadcast never
    // runs dry for want of blocks.
    const auto recording = home.file ("recording.raw");
    std::vector<float> fetched;
    {
        ProgramProcess parec (pulseTool ("parec", PulseNames::micSource, recording), juce::StringPairArray());
        for (int i = 0; i < 3000 && fetched.size() < (size_t) (2 * rate * 3); ++i)
        {
            arrived.wait (100);
            arrived.reset();
            ASSERT_GE (link.fetchNotMix (buffer.data(), (int) buffer.size()), 0);   // as the streamer takes it
            const auto n = link.fetchMusic (buffer.data(), (int) buffer.size());
            ASSERT_GE (n, 0);
            ASSERT_EQ (n % 8, 0);
            ASSERT_TRUE (link.sendMix (buffer.data(), n));

            const auto* samples = reinterpret_cast<const juce::int32*> (buffer.data());
            for (int k = 0; k < n / 4; ++k)
                fetched.push_back ((float) (samples[k] / 2147483648.0));
        }
    }

    EXPECT_NEAR (level (fetched), toneAmplitude, 0.01) << "music as the link fetched it";
    EXPECT_NEAR (level (AudioSignals::readRaw (recording)), toneAmplitude, 0.01) << "the virtual microphone";
    EXPECT_EQ (link.getStats().overruns, 0u);
}

TEST_F (PipeWireCardLinkAudio, ABroadcastThatCameShortComesBackToItsCushion)
{
    playMusic();
    ASSERT_TRUE (waitForMusic()) << "the music sink's monitor delivers nothing";

    // Music passed straight back out is sent at the graph's pace. The level
    // the ring holds before a send, averaged over each second, until one
    // second's is within a quarter quantum of the cushion and half a quantum
    // (the graph takes a quantum at a time: the level before a send stands
    // that much above the cushion on average). This machine's graph skips a
    // cycle now and then, which moves the level too: one second near the
    // target is enough, not every second.
    const auto quantum = (double) PipeWireCardLink::quantumFrames * 8;
    const auto passUntilAtTarget = [this, quantum] (int seconds, int shortBy)
    {
        std::vector<double> means;
        for (int second = 0; second < seconds; ++second)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0;
            double sum = 0;
            int count = 0;
            while (juce::Time::getMillisecondCounterHiRes() < end)
            {
                arrived.wait (100);
                arrived.reset();
                const auto n = link.fetchMusic (buffer.data(), (int) buffer.size());
                if (n <= 0)
                    continue;
                // A cycle the graph skipped: the microphone's part of it never came.
                const auto lost = juce::jmin (shortBy, n);
                shortBy -= lost;
                sum += (double) link.getQueuedMix();
                ++count;
                if (n > lost)
                    EXPECT_TRUE (link.sendMix (buffer.data() + lost, n - lost));
            }
            means.push_back (count > 0 ? sum / count : -1.0);
            const auto target = (double) link.getPlaybackCushion() + quantum / 2;
            if (second > 0 && std::abs (means.back() - target) < quantum / 4)
                return juce::String();
        }
        juce::String seen;
        for (auto m : means)
            seen << juce::String (m, 0) << " ";
        return "target " + juce::String ((double) link.getPlaybackCushion() + quantum / 2, 0) + ", levels " + seen;
    };

    const auto settled = passUntilAtTarget (12, 0);
    EXPECT_TRUE (settled.isEmpty()) << "before: " << settled;

    // Half a quantum short once: a ring that kept that deficit would run dry
    // at the next block a little late.
    const auto recovered = passUntilAtTarget (12, (int) quantum / 2);
    EXPECT_TRUE (recovered.isEmpty()) << "after: " << recovered;
}

TEST_F (PipeWireCardLinkAudio, AFetchAfterABacklogKeepsOnlyTheNewestCushion)
{
    ASSERT_TRUE (waitForMusic()) << "the music sink's monitor delivers nothing";

    // Half a second not fetched: the ring's backlog goes but the newest
    // cushion (two of the graph's lumps), and the streamer's own discard is
    // not counted as the link's cut.
    juce::Thread::sleep (500);
    const auto before = link.getStats();
    const auto pending = link.getPendingMusic();
    EXPECT_GE (pending, rate * 8 / 4);
    EXPECT_EQ (pending % 8, 0);

    const auto n = link.fetchMusic (buffer.data(), (int) buffer.size());
    EXPECT_GT (n, 0);
    // (A lump may come in between the cut and the read.)
    EXPECT_LE ((size_t) n, 3 * juce::jmax ((size_t) PipeWireCardLink::quantumFrames * 8, link.getLargestLump()));
    const auto stats = link.getStats();
    EXPECT_EQ (stats.droppedFetches - before.droppedFetches, 1);
    EXPECT_GE (stats.droppedInBytes - before.droppedInBytes, (juce::int64) rate * 8 / 4);

    juce::Thread::sleep (60);
    const auto waiting = link.getPendingMusic();
    EXPECT_EQ (link.discardMusic (waiting), waiting);
    EXPECT_EQ (link.getStats().droppedFetches, stats.droppedFetches);
}

TEST_F (PipeWireCardLinkAudio, ABurstOfBlocksIsCutAtTheStallLimit)
{
    // A second of blocks at once is what a stalled graph sees: the broadcast
    // ring takes them up to its stall limit (after the cushion written ahead
    // of the first), the rest is dropped and counted.
    const std::vector<char> block (blockBytes);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (link.sendMix (block.data(), blockBytes));

    const auto stall = (int) juce::jmax (rate * PipeWireCardLink::stallMs / 1000 * 8, 2 * rate * PipeWireCardLink::largestCushionMs / 1000 * 8);
    // Exactly the excess goes (whole frames): a block may be cut in part.
    const auto stats = link.getStats();
    const auto kept = 100 * (juce::int64) blockBytes - stats.droppedOutBytes;
    EXPECT_GT (stats.droppedSends, 0);
    EXPECT_LE (kept, stall + 2 * blockBytes);
    EXPECT_LE (stats.droppedOutBytes, (juce::int64) stats.droppedSends * blockBytes);
    EXPECT_EQ (stats.droppedOutBytes % 8, 0);
}

TEST_F (PipeWireCardLinkAudio, NoCardMeansNoLink)
{
    link.close();
    VirtualCard::remove (pulse);
    EXPECT_FALSE (link.open (rate));
    EXPECT_TRUE (link.getLastError().contains ("card")) << link.getLastError();
    EXPECT_FALSE (link.isOpen());
    EXPECT_EQ (link.fetchMusic (buffer.data(), (int) buffer.size()), -1);
    EXPECT_FALSE (link.sendMix (buffer.data(), blockBytes));
}
