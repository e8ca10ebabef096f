// The one latency rule of every playback edge (the card links' broadcast
// streams, SAODEV's output), block by block: what it writes for a block from
// the stream's own level and underruns. Bytes in 8-byte frames; the cushion
// starts at 80, grows 40 a run dry up to 240; a backlog stands above 120
// (cushion and slack) for 320 bytes, a stall is above 400.

#include "Engine/PlaybackGovernor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
    struct Step
    {
        size_t queued;             // the stream's level before the block
        std::uint32_t underruns;   // its count so far
        size_t block;
        size_t silence, bytes;     // what to write: silence first, then the block's bytes
        size_t cushion;            // the cushion after
    };

    struct Case
    {
        const char* name;
        size_t startBytes;         // bytes of the stream's start
        std::vector<Step> steps;
    };

    const std::vector<Case> cases {
        { "a dry start is topped up to the smallest cushion, then blocks pass", 0,
          { { 0, 0, 80, 80, 80, 80 }, { 100, 0, 80, 0, 80, 80 }, { 90, 0, 80, 0, 80, 80 } } },

        { "a run dry grows the cushion a step and tops up only what is missing", 0,
          { { 80, 0, 80, 0, 80, 80 }, { 40, 1, 80, 80, 80, 120 }, { 100, 1, 80, 0, 80, 120 },
            { 0, 2, 80, 160, 80, 160 } } },

        { "while starting, underruns with audio still queued are none, and the smallest cushion counts", 240,
          { { 0, 0, 80, 80, 80, 80 }, { 40, 1, 80, 0, 80, 80 }, { 0, 2, 80, 80, 80, 80 },
            { 60, 2, 80, 0, 80, 80 } } },   // start over: what it grew meanwhile is forgotten

        { "a stall drops exactly the excess over the cushion, from the oldest of the new blocks", 0,
          { { 480, 0, 160, 0, 0, 80 }, { 480, 0, 160, 0, 0, 80 }, { 400, 0, 160, 0, 80, 80 },
            { 80, 0, 160, 0, 160, 80 } } },

        { "a backlog that stood above cushion and slack for the window goes down to the cushion", 0,
          { { 200, 0, 80, 0, 80, 80 }, { 210, 0, 80, 0, 80, 80 }, { 200, 0, 80, 0, 80, 80 },
            { 220, 0, 80, 0, 80, 80 }, { 200, 0, 80, 0, 0, 80 }, { 200, 0, 80, 0, 40, 80 },
            { 120, 0, 80, 0, 80, 80 } } },

        { "a backlog within the slack stays", 0,
          { { 120, 0, 80, 0, 80, 80 }, { 120, 0, 80, 0, 80, 80 }, { 120, 0, 80, 0, 80, 80 },
            { 120, 0, 80, 0, 80, 80 }, { 120, 0, 80, 0, 80, 80 }, { 120, 0, 80, 0, 80, 80 } } },

        { "a run dry forgives what was still to drop", 0,
          { { 480, 0, 160, 0, 0, 80 }, { 0, 1, 160, 120, 160, 120 }, { 120, 1, 160, 0, 160, 120 } } },

        { "odd bytes of a block never make a partial frame", 0,
          { { 0, 0, 83, 80, 80, 80 } } },
    };

    PlaybackGovernor::Settings settingsFor (size_t startBytes, int maxBlockFrames)
    {
        PlaybackGovernor::Settings s;
        s.cushion = { 80, 240, 40, 1000000, startBytes };
        s.slack = 40;
        s.stall = 400;
        s.window = 320;
        s.sampleRate = 48000;
        s.maxBlockFrames = maxBlockFrames;
        return s;
    }
}

TEST (PlaybackGovernor, EachBlockFollowsTheOneRule)
{
    const std::vector<std::int32_t> block (64, 7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackGovernor governor;
        governor.prepare (settingsFor (c.startBytes, 0), 0);   // no room to resample: blocks pass as they are

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("block " + std::to_string (i));
            const auto& step = c.steps[i];
            const auto plan = governor.govern (block.data(), step.block, step.queued, step.underruns);
            EXPECT_EQ (plan.silence, step.silence);
            EXPECT_EQ (plan.bytes, step.bytes);
            EXPECT_EQ (governor.getCushion(), step.cushion);
            if (plan.bytes > 0)
                EXPECT_EQ (*plan.data, 7);
            governor.wrote (plan.bytes);
        }
    }
}

TEST (PlaybackGovernor, AReaderFasterThanTheBlocksIsMetByPlayingThemSlower)
{
    // A stream that stays below its cushion (a reader on a faster clock)
    // gets more frames out than went in, a stream above it fewer, and one
    // held at the cushion and half a reader's lump is left alone.
    const auto framesOut = [] (size_t queued, size_t lump)
    {
        auto settings = settingsFor (0, 441);
        settings.cushion = { 3528, 3528 * 4, 3528, 100000000, 0 };
        settings.slack = 100000;
        settings.stall = 1000000;
        settings.window = 100000000;
        settings.readerLump = lump;
        PlaybackGovernor governor;
        governor.prepare (settings, 0);

        const std::vector<std::int32_t> block (882, 1000);
        size_t out = 0;
        for (int i = 0; i < 500; ++i)
        {
            const auto plan = governor.govern (block.data(), block.size() * 4, queued, 0);
            out += plan.bytes;
            governor.wrote (plan.bytes);
        }
        return out / 8;
    };

    const size_t framesIn = 500 * 441;
    EXPECT_GT (framesOut (1000, 0), framesIn);
    EXPECT_LT (framesOut (8000, 0), framesIn);
    EXPECT_NEAR ((double) framesOut (3528 + 512, 1024), (double) framesIn, 4.0);
}
