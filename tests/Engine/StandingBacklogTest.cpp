#include "Engine/StandingBacklog.h"

#include <gtest/gtest.h>
#include <vector>

// Only what a queue held all through a window counts; swings never do.
TEST (StandingBacklog, CutsOnlyWhatStoodForAWholeWindow)
{
    struct Case
    {
        const char* what;
        std::vector<size_t> held;   // one observation every 100 ms
        size_t expectedAtEnd;       // returned by the last observation
    };

    const Case cases[] = {
        { "swings up to 50 with lows of 0",       { 0, 50, 10, 50, 0, 50 },   0 },
        { "never below 30, allowed 10",           { 40, 30, 50, 35, 45, 60 }, 20 },
        { "exactly the allowed amount",           { 10, 10, 10, 10, 10, 10 }, 0 },
        { "one low at the very end counts",       { 80, 80, 80, 80, 80, 5 },  0 },
        { "window not over yet",                  { 80, 80, 80, 80, 80 },     0 },
    };

    for (const auto& c : cases)
    {
        StandingBacklog backlog (500.0);
        size_t result = 0;
        for (size_t i = 0; i < c.held.size(); ++i)
            result = backlog.observe (c.held[i], 100.0 * (double) i, 10);
        EXPECT_EQ (result, c.expectedAtEnd) << c.what;
    }
}

TEST (StandingBacklog, EachWindowStartsAfreshAndResetForgets)
{
    StandingBacklog backlog (500.0);
    backlog.observe (100, 0, 10);
    EXPECT_EQ (backlog.observe (100, 500, 10), 90u);
    // The new window starts from the last observation, not from the old low.
    EXPECT_EQ (backlog.observe (0, 600, 10), 0u);
    EXPECT_EQ (backlog.observe (100, 1000, 10), 0u);

    backlog.observe (100, 1100, 10);
    backlog.reset();
    EXPECT_EQ (backlog.observe (100, 1200, 10), 0u);   // a new window after a reset
    EXPECT_EQ (backlog.observe (100, 1700, 10), 90u);
}
