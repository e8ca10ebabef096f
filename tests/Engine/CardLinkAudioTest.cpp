// The card link's latency control on the test environment's Pulse server
// (either server): it must hold its own backlog in check from what it holds,
// whatever the server says about latency.

#include "Engine/PulseCardLink.h"
#include "Platform/PulseContext.h"
#include "Platform/WakeSignal.h"
#include "SystemDevices/VirtualCard.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
    constexpr int rate = 44100;
    constexpr int blockBytes = 441 * 8;   // 10 ms
}

class CardLinkAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
        juce::String error;
        ASSERT_TRUE (VirtualCard::create (pulse, rate, error)) << error;
        link.setArrivalEvent (&arrived);
        ASSERT_TRUE (link.open (rate)) << link.getLastError();
    }

    void TearDown() override
    {
        link.close();
        VirtualCard::remove (pulse);
    }

    /** Fetches until the music stream delivers (idle null sinks take a while to start). */
    bool waitForMusic()
    {
        for (int i = 0; i < 300; ++i)
        {
            if (link.fetchMusic (buffer.data(), (int) buffer.size()) > 0)
                return true;
            juce::Thread::sleep (10);
        }
        return false;
    }

    PulseContext pulse { "card link test" };
    WakeSignal arrived;   // the music's arrivals; outlives the link that signals it
    PulseCardLink link;
    std::vector<char> buffer = std::vector<char> (90112);
};

TEST_F (CardLinkAudio, ASinkThatDoesNotKeepUpGetsNoBacklog)
{
    const auto metrics = link.getMetrics();
    EXPECT_GE (metrics.playbackCushion, (juce::uint32) blockBytes);
    EXPECT_GT (metrics.mix.targetLength, 0u);
    const auto stall = (int) metrics.playbackStall;

    // A second of blocks at once is what a stalled sink sees: the broadcast
    // stream takes them up to its stall limit, the rest is dropped and counted.
    const std::vector<char> block (blockBytes);
    const auto burstStart = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (link.sendMix (block.data(), blockBytes));

    // Exactly the excess goes (whole frames): a block may be cut in part. A
    // sink that already plays takes its share while the burst goes on (a
    // slow build, under a sanitizer, sends for some tens of milliseconds).
    const auto burstMs = juce::Time::getMillisecondCounterHiRes() - burstStart;
    const auto playedMeanwhile = (juce::int64) std::ceil (burstMs * rate / 1000.0) * 8;
    const auto stats = link.getStats();
    const auto kept = 100 * (juce::int64) blockBytes - stats.droppedOutBytes;
    EXPECT_LE (kept, stall + 2 * blockBytes + playedMeanwhile) << "the burst took " << burstMs << " ms";
    EXPECT_GE (kept, stall - (int) metrics.playbackCushion - blockBytes);
    EXPECT_LE (stats.droppedOutBytes, (juce::int64) stats.droppedSends * blockBytes);
    EXPECT_EQ (stats.droppedOutBytes % 8, 0);

    // Once the sink plays (an idle null sink can take a second or two to
    // start), the backlog of the burst goes within a window or two, and then
    // blocks at the sink's own pace all go through. The server's clock sets
    // the pace, as the device's sets the engine's: a block goes for every
    // 10 ms the music sink's monitor delivered (or cut), so a test thread
    // that wakes late sends what is due at once instead of letting the card
    // run dry. A server that asks very late on a busy machine may cost a
    // block now and then.
    int droppedBefore = 0;
    juce::int64 due = 0;
    for (int sent = 0; sent < 500;)
    {
        const auto cutBefore = link.getStats().droppedInBytes;
        const auto fetched = link.fetchMusic (buffer.data(), (int) buffer.size());
        due += fetched + (link.getStats().droppedInBytes - cutBefore);
        for (; due >= blockBytes && sent < 500; due -= blockBytes, ++sent)
        {
            if (sent == 400)
                droppedBefore = link.getStats().droppedSends;
            ASSERT_TRUE (link.sendMix (block.data(), blockBytes));
        }
        ASSERT_GE (fetched, 0) << "the music stream failed";
        if (fetched == 0)
            ASSERT_TRUE (arrived.wait (5000)) << "the music sink's monitor delivers nothing";   // an idle null sink takes a while to start
    }
    EXPECT_LE (link.getStats().droppedSends - droppedBefore, 2);
}

TEST_F (CardLinkAudio, AFetchAfterABacklogKeepsOnlyTheNewestCushion)
{
    ASSERT_TRUE (waitForMusic()) << "the music sink's monitor delivers nothing";

    // 200 ms not fetched, twice the stall limit: the monitor's backlog
    // goes but the newest cushion (two 10 ms fragments). The fragments'
    // arrivals tell when that much waits. (The sink's start may have been cut already.)
    const auto before = link.getStats();
    const auto backlog = rate * 8 / 5;   // (PulseAudio keeps under 300 ms for a reader that does not read)
    for (int i = 0; i < 200 && link.getPendingMusic() < backlog; ++i)
        ASSERT_TRUE (arrived.wait (1000)) << "the music stopped coming";
    ASSERT_GE (link.getPendingMusic(), backlog);
    const auto cushion = (int) link.getMetrics().recordCushion;
    const auto n = link.fetchMusic (buffer.data(), (int) buffer.size());

    EXPECT_GT (n, 0);
    EXPECT_LE (n, cushion);
    EXPECT_EQ (n % 8, 0);
    const auto stats = link.getStats();
    EXPECT_EQ (stats.droppedFetches - before.droppedFetches, 1);
    EXPECT_GE (stats.droppedInBytes - before.droppedInBytes, (juce::int64) backlog - cushion);
}

TEST_F (CardLinkAudio, ArrivingMusicWakesTheStreamerAndWhatWaitsCanGo)
{
    ASSERT_TRUE (waitForMusic()) << "the music sink's monitor delivers nothing";

    // On PulseAudio the music comes at the null sink's clock, apart from the
    // microphone's, and the streamer has to follow it; PipeWire's graph runs
    // every node at the driver's pace.
    const auto server = pulse.getServerInfo();
    ASSERT_TRUE (server.has_value());
    EXPECT_EQ (link.hasOwnCardClock(), ! server->serverName.containsIgnoreCase ("PipeWire"));

    // Every fragment signals, without anyone fetching.
    for (int i = 0; i < 3; ++i)
    {
        arrived.reset();
        EXPECT_TRUE (arrived.wait (1000)) << "arrival " << i;
    }

    juce::Thread::sleep (60);
    const auto pending = link.getPendingMusic();
    EXPECT_GE (pending, blockBytes);
    EXPECT_EQ (pending % 8, 0);
    EXPECT_EQ (link.discardMusic (pending), pending);
    EXPECT_LT (link.getPendingMusic(), pending);
    EXPECT_EQ (link.getStats().droppedFetches, 0) << "a discard on the streamer's word is not the link's own cut";
}

TEST_F (CardLinkAudio, NoCardMeansNoLink)
{
    link.close();
    VirtualCard::remove (pulse);
    EXPECT_FALSE (link.open (rate));
    EXPECT_FALSE (link.isOpen());
    EXPECT_EQ (link.fetchMusic (buffer.data(), (int) buffer.size()), -1);
    EXPECT_FALSE (link.sendMix (buffer.data(), blockBytes));
}
