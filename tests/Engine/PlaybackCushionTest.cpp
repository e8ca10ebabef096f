// The adaptive cushion of the playback streams: a step more for each time the
// stream ran dry, up to the largest, and the whole of it ahead of the next
// block; a step less after a quiet while.

#include "Engine/PlaybackCushion.h"

#include <gtest/gtest.h>
#include <vector>

TEST (PlaybackCushion, GrowsWhereTheStreamRunsDryAndShrinksAfterQuietWhiles)
{
    // Bytes as 10 ms blocks: smallest 1, largest 3, a block a step, quiet after 5 blocks.
    struct Step
    {
        std::uint32_t underruns;   // the stream's count before the block
        size_t silence;            // silence to write ahead of it
        size_t cushion;            // the cushion after
    };
    const std::vector<Step> steps {
        { 2, 0, 1 }, { 2, 0, 1 },                 // underruns before the limits were set do not count
        { 3, 2, 2 },                              // ran dry: a block more, the whole cushion ahead
        { 3, 0, 2 }, { 5, 3, 3 },                 // two at once are one step
        { 6, 3, 3 },                              // no further than the largest, but the cushion again
        { 6, 0, 3 }, { 6, 0, 3 }, { 6, 0, 3 }, { 6, 0, 3 },
        { 6, 0, 2 },                              // five quiet blocks: a step less
        { 6, 0, 2 }, { 6, 0, 2 }, { 6, 0, 2 }, { 6, 0, 2 },
        { 6, 0, 1 },
        { 6, 0, 1 }, { 6, 0, 1 }, { 6, 0, 1 }, { 6, 0, 1 }, { 6, 0, 1 },   // never below the smallest
    };

    PlaybackCushion cushion;
    cushion.setLimits ({ 1, 3, 1, 5 }, 2);
    EXPECT_EQ (cushion.get(), 1u);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE ("block " + std::to_string (i));
        EXPECT_EQ (cushion.update (steps[i].underruns, 1), steps[i].silence);
        EXPECT_EQ (cushion.get(), steps[i].cushion);
    }
}

TEST (PlaybackCushion, WhatTheStartCostIsForgottenOnceItsBytesWentBy)
{
    // A start of 3 bytes: two runs dry in it grow the cushion, which is back
    // at the smallest once the start went by; later ones count again.
    PlaybackCushion cushion;
    cushion.setLimits ({ 1, 3, 1, 100, 3 }, 0);
    EXPECT_EQ (cushion.update (1, 1), 2u);
    EXPECT_EQ (cushion.update (2, 1), 3u);
    EXPECT_EQ (cushion.get(), 3u);
    EXPECT_EQ (cushion.update (3, 1), 0u);
    EXPECT_EQ (cushion.get(), 1u);
    EXPECT_EQ (cushion.update (4, 1), 2u);
    EXPECT_EQ (cushion.get(), 2u);
}
