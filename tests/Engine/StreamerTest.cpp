#include "Engine/ByteQueue.h"
#include "Engine/VAD.h"
#include "Engine/VocalFilter.h"
#include "ScriptedCardLink.h"

#include <gtest/gtest.h>
#include <numeric>
#include <thread>

namespace
{
    std::vector<juce::uint8> bytes (size_t count, juce::uint8 first)
    {
        std::vector<juce::uint8> v (count);
        std::iota (v.begin(), v.end(), first);
        return v;
    }

    /** frames of the same (left, right) pair */
    std::vector<juce::int32> frames (int count, juce::int32 left, juce::int32 right)
    {
        std::vector<juce::int32> v;
        for (int i = 0; i < count; ++i)
        {
            v.push_back (left);
            v.push_back (right);
        }
        return v;
    }

    /** A streamer at 44100 Hz on a scripted link, driven step by step (its thread never runs). */
    struct Streamer
    {
        Streamer()
        {
            auto scripted = std::make_unique<ScriptedCardLink>();
            link = scripted.get();
            vad = std::make_unique<VAD> (event, std::move (scripted));
            vad->setSampleRate (44100);
            vad->openDevice();
            vad->beginRun();
        }

        /** Fetches one music block of the given frames and returns what the queue got. */
        std::vector<juce::int32> fetchMusic (const std::vector<juce::int32>& block)
        {
            vad->getMusicQueue().clear();
            link->addMusic (block);
            vad->exchangeStep();
            std::vector<juce::int32> out (block.size());
            EXPECT_TRUE (vad->getMusicQueue().read (out.data(), out.size() * 4));
            return out;
        }

        void skipWarmUp()
        {
            for (int i = 0; i < VAD::warmUpBlocks; ++i)
                fetchMusic (frames (4, 1, 1));
        }

        WakeSignal event;
        ScriptedCardLink* link = nullptr;
        std::unique_ptr<VAD> vad;
    };
}

TEST (ByteQueue, WritesAndReadsAreAllOrNothing)
{
    ByteQueue queue (16);

    const auto a = bytes (10, 1);
    EXPECT_TRUE (queue.write (a.data(), a.size()));
    EXPECT_FALSE (queue.write (a.data(), 7));   // 17 > 16: dropped whole
    EXPECT_EQ (queue.size(), 10u);

    std::vector<juce::uint8> out (12, 0xee);
    EXPECT_FALSE (queue.read (out.data(), 11));  // fewer than asked: nothing copied or removed
    EXPECT_EQ (out[0], 0xee);
    EXPECT_EQ (queue.size(), 10u);

    EXPECT_TRUE (queue.read (out.data(), 4));
    EXPECT_EQ (std::vector<juce::uint8> (out.begin(), out.begin() + 4), bytes (4, 1));

    // Around the end of the ring, order is kept.
    const auto b = bytes (10, 100);
    EXPECT_TRUE (queue.write (b.data(), b.size()));
    EXPECT_EQ (queue.size(), 16u);
    std::vector<juce::uint8> all (16);
    EXPECT_TRUE (queue.read (all.data(), 16));
    auto expected = bytes (6, 5);
    expected.insert (expected.end(), b.begin(), b.end());
    EXPECT_EQ (all, expected);
    EXPECT_EQ (queue.size(), 0u);
}

TEST (ByteQueue, TakeAndClearNeedsTheMinimum)
{
    ByteQueue queue (100);
    const auto a = bytes (30, 0);
    queue.write (a.data(), a.size());

    std::vector<juce::uint8> out (30);
    EXPECT_EQ (queue.takeAndClear (out.data(), 20, 31), 0u);
    EXPECT_EQ (queue.size(), 30u);
    EXPECT_EQ (queue.takeAndClear (out.data(), 20, 30), 20u);
    EXPECT_EQ (queue.size(), 0u);
    EXPECT_EQ (std::vector<juce::uint8> (out.begin(), out.begin() + 20), bytes (20, 0));
}

TEST (ByteQueue, TheWritersDropsGoBeforeTheReadersNextRead)
{
    // The writer (the streamer) cuts music the reader (the audio thread) may
    // be reading: size() counts the bytes gone at once, the reader skips them,
    // and they keep their room until it has.
    ByteQueue queue (16);
    std::vector<juce::uint8> in (16);
    std::iota (in.begin(), in.end(), (juce::uint8) 1);
    ASSERT_TRUE (queue.write (in.data(), 12));

    EXPECT_EQ (queue.dropOldest (5), 5u);
    EXPECT_EQ (queue.dropOldest (3), 3u);     // drops add up
    EXPECT_EQ (queue.size(), 4u);
    EXPECT_FALSE (queue.write (in.data(), 5)); // 12 still in the reader's hands

    std::vector<juce::uint8> out (4);
    ASSERT_TRUE (queue.read (out.data(), 2));
    EXPECT_EQ (out[0], 9);
    EXPECT_EQ (out[1], 10);
    EXPECT_TRUE (queue.write (in.data(), 5));

    queue.dropAll();
    EXPECT_EQ (queue.size(), 0u);
    EXPECT_EQ (queue.dropOldest (4), 0u);
    EXPECT_FALSE (queue.read (out.data(), 1));
}

TEST (ByteQueue, TwoThreadsSeeEveryByteInOrderWithoutWaiting)
{
    // A writer of blocks that do not divide the capacity, a reader of other
    // sizes: every byte arrives once and in order across thousands of wraps.
    ByteQueue queue (1000);
    constexpr juce::uint32 total = 2000000;
    std::thread writer ([&]
    {
        std::vector<juce::uint8> block (73);
        for (juce::uint32 next = 0; next < total;)
        {
            const auto n = std::min<juce::uint32> ((juce::uint32) block.size(), total - next);
            for (juce::uint32 k = 0; k < n; ++k)
                block[k] = (juce::uint8) ((next + k) % 251);
            if (queue.write (block.data(), n))
                next += n;
            else
                std::this_thread::yield();
        }
    });

    std::vector<juce::uint8> out (41);
    juce::uint32 seen = 0, wrong = 0;
    while (seen < total)
    {
        const auto n = std::min<juce::uint32> ((juce::uint32) out.size(), total - seen);
        if (! queue.read (out.data(), n))
        {
            std::this_thread::yield();
            continue;
        }
        for (juce::uint32 k = 0; k < n; ++k)
            wrong += out[k] != (juce::uint8) ((seen + k) % 251) ? 1 : 0;
        seen += n;
    }
    writer.join();
    EXPECT_EQ (wrong, 0u);
    EXPECT_EQ (queue.size(), 0u);
}

TEST (WakeSignal, ASignalIsKeptForTheNextWaitAndWakesAWaiter)
{
    WakeSignal wake;
    EXPECT_FALSE (wake.wait (0));
    wake.signal();
    wake.signal();                 // one signal, as an auto-reset event
    EXPECT_TRUE (wake.wait (0));
    EXPECT_FALSE (wake.wait (1));

    std::atomic<bool> woken { false };
    std::thread waiter ([&] { woken.store (wake.wait (-1)); });
    wake.signal();
    waiter.join();
    EXPECT_TRUE (woken.load());
}

TEST (Streamer, QueuesHaveTheirCapacity)
{
    Streamer s;
    const std::vector<juce::uint8> block (VAD::queueCapacity, 1);
    s.vad->writeRecord (block.data(), VAD::queueCapacity);
    s.vad->writeRecord (block.data(), 8);   // full: dropped
    EXPECT_EQ (s.vad->getRecordQueue().size(), (size_t) VAD::queueCapacity);

    int count = 16;
    std::vector<juce::uint8> out (16);
    s.vad->readMusic (out.data(), count);
    EXPECT_EQ (count, 0);
}

TEST (Streamer, FirstTenFetchedBlocksAfterEveryStartAreSilent)
{
    Streamer s;
    const auto block = frames (100, 1000, -1000);

    for (int i = 0; i < VAD::warmUpBlocks; ++i)
        EXPECT_EQ (s.fetchMusic (block), frames (100, 0, 0)) << "block " << i;

    EXPECT_EQ (s.fetchMusic (block), block);

    s.vad->beginRun();
    EXPECT_EQ (s.fetchMusic (block), frames (100, 0, 0));
}

TEST (Streamer, ExchangeStep)
{
    Streamer s;

    // Music is fetched only while its queue holds less than 10 ms (441 frames).
    const auto tenMs = frames (441, 5, 5);
    s.vad->getMusicQueue().write (tenMs.data(), tenMs.size() * 4);
    s.link->addMusic (frames (10, 1, 1));
    s.vad->exchangeStep();
    EXPECT_EQ (s.link->musicFetches, 0);
    EXPECT_EQ (s.vad->getMusicQueue().size(), 3528u);

    // The not-mix stream is fetched into its own queue.
    s.link->addNotMix (frames (10, 7, 8));
    s.vad->exchangeStep();
    EXPECT_EQ (s.vad->getNotMixQueue().size(), 80u);

    // 30 ms in the record queue: 20 ms go out, the rest is discarded.
    const std::vector<juce::uint8> mix (10584, 3);
    s.vad->writeRecord (mix.data(), (int) mix.size());
    s.vad->exchangeStep();
    ASSERT_EQ (s.link->sent.size(), 1u);
    EXPECT_EQ (s.link->sent[0].size(), 7056u);
    EXPECT_EQ (s.vad->getRecordQueue().size(), 0u);

    // Less than 1760 bytes waits; 1760 goes.
    s.vad->writeRecord (mix.data(), 1759);
    s.vad->exchangeStep();
    EXPECT_EQ (s.link->sent.size(), 1u);
    EXPECT_EQ (s.vad->getRecordQueue().size(), 1759u);
    s.vad->writeRecord (mix.data(), 1);
    s.vad->exchangeStep();
    ASSERT_EQ (s.link->sent.size(), 2u);
    EXPECT_EQ (s.link->sent[1].size(), 1760u);

    // The block left in the script earlier comes now that the queue is short.
    s.vad->getMusicQueue().clear();
    s.vad->exchangeStep();
    EXPECT_EQ (s.vad->getMusicQueue().size(), 80u);

    // A failed fetch skips the stream for this step.
    s.vad->getMusicQueue().clear();
    s.link->addMusicFailure();
    s.vad->exchangeStep();
    EXPECT_EQ (s.vad->getMusicQueue().size(), 0u);
}

TEST (Streamer, WithoutACardNothingIsExchanged)
{
    Streamer s;
    s.vad->closeDevice();

    s.link->addMusic (frames (10, 1, 1));
    const std::vector<juce::uint8> mix (4000, 3);
    s.vad->writeRecord (mix.data(), (int) mix.size());
    s.vad->exchangeStep();

    EXPECT_EQ (s.link->musicFetches, 0);
    EXPECT_TRUE (s.link->sent.empty());
    EXPECT_EQ (s.vad->getRecordQueue().size(), 4000u);
}

TEST (Streamer, RestartReopensTheLinkAndTheThreadStops)
{
    Streamer s;
    s.vad->restart (48000);
    EXPECT_EQ (s.link->openedRate, 48000);
    EXPECT_TRUE (s.vad->isThreadRunning());

    // A wake runs an exchange step on the thread.
    const std::vector<juce::uint8> mix (4000, 3);
    s.vad->writeRecord (mix.data(), (int) mix.size());
    s.vad->wake();
    for (int i = 0; i < 200 && s.vad->getRecordQueue().size() > 0; ++i)
        juce::Thread::sleep (5);
    EXPECT_EQ (s.vad->getRecordQueue().size(), 0u);

    s.vad->stop();
    EXPECT_FALSE (s.vad->isThreadRunning());
    EXPECT_FALSE (s.link->isOpen());
    s.vad->stop();
}

TEST (Streamer, WhereTheLinkTakesTheMixOnTheAudioThreadEachBlockGoesAsItIsWritten)
{
    Streamer s;
    s.link->takesMix = true;
    s.vad->beginRun();

    // Whole blocks, in order, below the queue's minimum too; the step sends nothing more.
    const auto first = bytes (3528, 1), second = bytes (800, 9);
    s.vad->writeRecord (first.data(), (int) first.size());
    s.vad->writeRecord (second.data(), (int) second.size());
    s.vad->exchangeStep();
    ASSERT_EQ (s.link->sent.size(), 2u);
    EXPECT_EQ (s.link->sent[0], first);
    EXPECT_EQ (s.link->sent[1], second);
    EXPECT_EQ (s.vad->getRecordQueue().size(), 0u);

    // Closed or reopened, the link gets nothing from the audio thread until
    // the streamer starts on it again: blocks wait in the queue meanwhile.
    s.vad->closeDevice();
    s.vad->writeRecord (first.data(), (int) first.size());
    s.vad->openDevice();
    s.vad->writeRecord (first.data(), (int) first.size());
    EXPECT_EQ (s.link->sent.size(), 2u);
    EXPECT_EQ (s.vad->getRecordQueue().size(), 2 * first.size());

    s.vad->beginRun();
    s.vad->writeRecord (second.data(), (int) second.size());
    EXPECT_EQ (s.link->sent.size(), 3u);
    EXPECT_EQ (s.vad->getRecordQueue().size(), 0u);
}

TEST (Streamer, AnAudioThreadSendingWhileTheStreamerRestartsNeverReachesAClosedLink)
{
    // A link that counts sends it gets while closed and sends that overlap.
    struct CheckedLink : ScriptedCardLink
    {
        bool open (int) override   { isOpenNow.store (true); return true; }
        void close() override      { isOpenNow.store (false); }
        bool isOpen() const override { return isOpenNow.load(); }
        bool takesMixOnAudioThread() const override { return true; }
        bool sendMix (const void*, int) override
        {
            if (inSend.exchange (true))
                overlapping.fetch_add (1);
            if (! isOpenNow.load())
                whileClosed.fetch_add (1);
            sends.fetch_add (1);
            inSend.store (false);
            return true;
        }
        std::atomic<bool> isOpenNow { false }, inSend { false };
        std::atomic<int> whileClosed { 0 }, overlapping { 0 }, sends { 0 };
    };

    WakeSignal event;
    auto owned = std::make_unique<CheckedLink>();
    auto* link = owned.get();
    VAD vad (event, std::move (owned));
    vad.restart (44100);

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        const std::vector<juce::uint8> block (3528, 1);
        while (! done.load())
        {
            vad.writeRecord (block.data(), (int) block.size());
            vad.wake();
        }
    });

    for (int i = 0; i < 100; ++i)
        vad.restart (i % 2 == 0 ? 48000 : 44100);
    vad.stop();
    done.store (true);
    audio.join();

    EXPECT_GT (link->sends.load(), 0);
    EXPECT_EQ (link->whileClosed.load(), 0);
    EXPECT_EQ (link->overlapping.load(), 0);
}

TEST (Ducking, SilentMicrophoneLeavesTheMusicUnchanged)
{
    Streamer s;
    s.skipWarmUp();
    s.vad->setDucking (true);
    s.vad->feedLevel (0.0);

    const auto block = frames (50, 123456789, -987654321);
    EXPECT_EQ (s.fetchMusic (block), block);
    EXPECT_EQ (s.vad->getHistoryGain(), 1.0);
}

TEST (Ducking, LoudMicrophoneBuildsUpOverFiftySteps)
{
    Streamer s;
    s.skipWarmUp();
    s.vad->setDucking (true);
    s.vad->feedLevel (0.025);   // x40 = 1.0, capped at 0.9999 as a float

    const auto block = frames (10, 1000000000, -1000000000);
    std::vector<juce::int32> out;
    for (int step = 1; step <= VAD::historyLength; ++step)
    {
        out = s.fetchMusic (block);
        EXPECT_NEAR (s.vad->getHistoryGain(), 1.0 - step * 0.9998999834060669 / 50.0, 1e-12);
    }

    EXPECT_DOUBLE_EQ (s.vad->getHistoryGain(), 1.0 - 0.9998999834060669);
    // Each fetch glides from the last gain to its own: the fetch ends on it
    // exactly, its first sample one step of the glide away from the last.
    const auto last = (juce::int32) (1000000000.0 * (1.0 - 0.9998999834060669 * 50 / 50.0));
    const auto before = 1000000000.0 * (1.0 - 0.9998999834060669 * 49 / 50.0);
    EXPECT_EQ (out[out.size() - 2], last);
    EXPECT_EQ (out[out.size() - 1], -last);
    EXPECT_NEAR (out[0], before + (last - before) / 10.0, 2.0);

    // And it takes fifty quiet steps to come back.
    s.vad->feedLevel (0.0);
    for (int step = 1; step <= VAD::historyLength; ++step)
        s.fetchMusic (block);
    EXPECT_EQ (s.fetchMusic (block), block);
}

TEST (Ducking, MusicThatArrivesBetweenBlocksAddsOneValuePerBlock)
{
    Streamer s;
    s.skipWarmUp();
    s.vad->setDucking (true);
    s.vad->feedLevel (0.025);
    const auto block = frames (10, 1000000000, -1000000000);
    const auto oneStep = 0.9998999834060669 / 50.0;

    // A block's step, then three arrivals before the next block: one value.
    for (int fetch = 0; fetch < 4; ++fetch)
    {
        s.vad->getMusicQueue().clear();
        s.link->addMusic (block);
        s.vad->exchangeStep (fetch == 0);
    }
    EXPECT_EQ (s.link->musicFetches, VAD::warmUpBlocks + 4);
    EXPECT_NEAR (s.vad->getHistoryGain(), 1.0 - oneStep, 1e-12);

    // A block ended while no music came: the next arrival takes its value.
    s.vad->exchangeStep (true);
    s.vad->getMusicQueue().clear();
    s.link->addMusic (block);
    s.vad->exchangeStep (false);
    EXPECT_NEAR (s.vad->getHistoryGain(), 1.0 - 2 * oneStep, 1e-12);
}

TEST (Streamer, OnlyAMusicBacklogThatStandsIsCut)
{
    // Each block leaves the queue and the link holding the given levels,
    // alternating, while two seconds of music come through (10 ms a block):
    // the first second's judgement also saw the start.
    constexpr int ms = 352;   // bytes of 1 ms at 44100 Hz, nearly (a frame is 8)
    struct Level { int queued, pending; };
    struct Case { const char* what; Level first, second; int cutFromQueue, cutFromLink; };
    const Case cases[] = {
        { "what the next block needs", { 0, 0 }, { 9 * ms, 5 * ms }, 0, 0 },
        { "big lumps that drain", { 0, 0 }, { 9 * ms, 80 * ms }, 0, 0 },
        { "a standing backlog", { 5 * ms, 30 * ms }, { 5 * ms, 40 * ms }, 5 * ms, (30 * ms - 1764) / 8 * 8 },   // above a 5-ms lump, whole frames
    };

    for (const auto& c : cases)
    {
        Streamer s;
        s.skipWarmUp();
        const auto before = s.link->musicFetches;
        const std::vector<char> fill (90112);

        for (int block = 0; block <= 200; ++block)
        {
            const auto& level = block % 2 == 0 ? c.first : c.second;
            s.vad->getMusicQueue().clear();
            s.vad->getMusicQueue().write (fill.data(), (size_t) level.queued);
            s.link->pendingMusic = level.pending;
            s.link->addMusic (frames (441, 1, 1));
            s.vad->exchangeStep();
        }

        EXPECT_EQ (s.link->musicFetches - before, 201) << c.what;
        EXPECT_EQ (s.link->discardedMusic, c.cutFromLink) << c.what;
        EXPECT_EQ (s.vad->getMusicCut(), (juce::int64) (c.cutFromQueue + c.cutFromLink)) << c.what;
    }
}

TEST (Streamer, TheMusicCushionIsALumpOfTheLinkAndGrowsWhenABlockFindsTooLittle)
{
    // A link that hands music in 128-frame lumps: the queue and the link may
    // keep one of them and stand a lump above that. A level of 3000 bytes
    // (half queued, half in the link) stands above it and is cut every second, until a block finds less than
    // a block of music: then the cushion grows a lump and the level is kept.
    constexpr int lump = 128 * 8, level = 3000;
    for (const bool miss : { false, true })
    {
        Streamer s;
        s.link->musicLump = lump;
        s.vad->beginRun();
        EXPECT_EQ (s.vad->getMusicCushion(), (size_t) lump);
        s.skipWarmUp();
        const std::vector<char> fill (level / 2);
        s.link->pendingMusic = level / 2;

        // The first second also saw the start (nothing held): no cut in it.
        for (int block = 0; block < 450; ++block)
        {
            s.vad->getMusicQueue().clear();
            if (miss && block == 250)
            {
                std::vector<char> out (3528);
                auto n = (int) out.size();
                s.vad->readMusic (out.data(), n);
                EXPECT_EQ (n, 0);
            }
            s.vad->getMusicQueue().write (fill.data(), fill.size());
            s.link->addMusic (frames (441, 1, 1));
            s.vad->exchangeStep();
        }

        const auto oneCut = (juce::int64) (level - lump) / 8 * 8;
        if (miss)
        {
            EXPECT_EQ (s.vad->getMusicMisses(), 1u);
            EXPECT_EQ (s.vad->getMusicCushion(), (size_t) 2 * lump);
            EXPECT_EQ (s.vad->getMusicCut(), oneCut);   // only in the second before the miss
        }
        else
        {
            EXPECT_EQ (s.vad->getMusicCushion(), (size_t) lump);
            EXPECT_EQ (s.vad->getMusicCut(), 3 * oneCut);
        }
    }
}

TEST (Streamer, TheCardsOwnClockIsFollowedWithoutGapsOrCuts)
{
    // Music comes in 2-ms lumps at the card's clock (the not-mix stream in
    // 5-ms lumps), each block takes 10 ms of both at the microphone's clock,
    // for two minutes: the card 0.17% fast (PulseAudio's
    // null sink at 44100 Hz) or 0.05% slow. Left alone, the level between
    // blocks would be cut every few seconds, or run out within seconds.
    // Followed, no block finds too little, the cushion stays one lump, and
    // after the control's first half minute nothing is cut.
    // The not-mix stream, with no cushion or cut of its own here, is held at 10 ms.
    constexpr int lumpFrames = 88, notMixLumpFrames = 220, blockFrames = 441;
    constexpr int settleBlocks = 3000, blocks = 12000;
    struct Case { const char* what; double musicRate; };
    for (const auto& c : { Case { "fast", 1.0017 }, Case { "slow", 0.9995 } })
    {
        Streamer s;
        s.link->musicLump = lumpFrames * 8;
        s.link->ownCardClock = true;
        s.link->pendingIncludesScripted = true;
        s.vad->beginRun();
        EXPECT_EQ (s.vad->getMusicCushion(), (size_t) lumpFrames * 8) << c.what;

        double arrived = 0;
        int lumps = 0, notMixLumps = 0, notMixShort = 0;
        std::vector<char> block (blockFrames * 8);
        juce::int64 settledCut = 0;
        double largestError = 0, largestNotMixError = 0;
        for (int b = 0; b < blocks; ++b)
        {
            arrived += blockFrames * c.musicRate;
            for (; (lumps + 1) * lumpFrames <= arrived; ++lumps)
            {
                s.link->addMusic (frames (lumpFrames, 1, 1));
                s.vad->exchangeStep (false);
            }
            for (; (notMixLumps + 1) * notMixLumpFrames <= arrived; ++notMixLumps)
            {
                s.link->addNotMix (frames (notMixLumpFrames, 2, 2));
                s.vad->exchangeStep (false);
            }

            auto n = (int) block.size();
            s.vad->readMusic (block.data(), n);
            n = (int) block.size();
            s.vad->readNotMix (block.data(), n);
            if (n == 0 && b > settleBlocks)
                ++notMixShort;
            s.vad->exchangeStep (true);

            if (b == settleBlocks)
                settledCut = s.vad->getMusicCut();
            if (b > settleBlocks)
            {
                const auto level = (double) (s.vad->getMusicQueue().size() + (size_t) s.link->getPendingMusic());
                largestError = std::max (largestError, std::abs (level - (double) s.vad->getMusicCushion() - lumpFrames * 4));
                const auto notMixLevel = (double) (s.vad->getNotMixQueue().size() + (size_t) s.link->getPendingNotMix());
                largestNotMixError = std::max (largestNotMixError, std::abs (notMixLevel - blockFrames * 8));
            }
        }

        EXPECT_EQ (s.vad->getMusicMisses(), 1u) << c.what << ": only the first block, before any music came";
        EXPECT_EQ (s.vad->getMusicCut(), settledCut) << c.what;
        EXPECT_EQ (s.vad->getMusicCushion(), (size_t) lumpFrames * 8) << c.what;
        // Lumps land in whole pieces: the level swings by one around its
        // mark, half a lump above the cushion.
        EXPECT_LE (largestError, lumpFrames * 8) << c.what;
        EXPECT_EQ (notMixShort, 0) << c.what;
        EXPECT_LE (largestNotMixError, notMixLumpFrames * 8 * 1.5) << c.what;
    }
}

TEST (Streamer, BlocksLongerThanTenMillisecondsFindTheirMusic)
{
    // JACK's period (512 frames) and SAODEV's larger buffer sizes are longer
    // than the 10 ms the queue used to be topped up to: a block found less
    // than its music every other time, half of the music a gap, and the
    // broadcast lost what a block held beyond 20 ms. The queue is topped up
    // to a whole block and two blocks of the mix go at once; music comes in
    // 2-ms lumps as blocks go.
    constexpr int lumpFrames = 88;
    for (const int blockFrames : { 441, 512, 882, 1764 })
    {
        SCOPED_TRACE ("block of " + std::to_string (blockFrames) + " frames");
        Streamer s;
        s.link->musicLump = lumpFrames * 8;
        s.link->pendingIncludesScripted = true;
        s.vad->beginRun();

        double arrived = 0;
        int lumps = 0;
        std::vector<char> block ((size_t) blockFrames * 8);
        for (int b = 0; b < 2000; ++b)
        {
            arrived += blockFrames;
            for (; (lumps + 1) * lumpFrames <= arrived; ++lumps)
            {
                s.link->addMusic (frames (lumpFrames, 1, 1));
                s.vad->exchangeStep (false);
            }
            auto n = (int) block.size();
            s.vad->readMusic (block.data(), n);
            s.vad->writeRecord (block.data(), (int) block.size());
            s.vad->exchangeStep (true);
        }
        EXPECT_LE (s.vad->getMusicMisses(), 2u);
        size_t sent = 0;
        for (const auto& send : s.link->sent)
            sent += send.size();
        EXPECT_EQ (sent, 2000 * block.size());
    }
}

TEST (Ducking, VocalRemovalPathUsesTheCurrentLevel)
{
    ASSERT_TRUE (initVocalFilter (2));
    Streamer s;
    s.skipWarmUp();
    s.vad->setVocalRemoval (true);
    s.vad->setDucking (true);

    // Centre-panned music is removed; a side-only signal passes on both channels.
    std::vector<juce::int32> side;
    for (int i = 0; i < 4410; ++i)
    {
        const auto v = (juce::int32) (1.0e9 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0));
        side.push_back (0);
        side.push_back (-v);
    }

    s.vad->feedLevel (0.5);
    s.fetchMusic (side);   // lets the filter settle
    auto half = s.fetchMusic (side);
    s.vad->feedLevel (0.95);   // above 0.9: muted
    auto muted = s.fetchMusic (side);

    for (size_t i = 0; i < half.size(); i += 2)
        ASSERT_EQ (half[i], half[i + 1]);
    EXPECT_GT (*std::max_element (half.begin(), half.end()), 4.0e8);
    EXPECT_LT (*std::max_element (half.begin(), half.end()), 5.2e8);
    // The mute glides down over the first 5 ms, then holds silence.
    const auto glide = (std::ptrdiff_t) s.vad->getDuckRampFrames() * 2;
    EXPECT_GT (*std::max_element (muted.begin(), muted.begin() + glide), 0);
    EXPECT_EQ (*std::max_element (muted.begin() + glide, muted.end()), 0);
    releaseVocalFilter();
}
