// The latency control of the card link and the SAODEV device: lumps pass, a
// stall or a backlog that stands goes down to the cushion.

#include "Engine/BacklogControl.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
    // Bytes as 10 ms units: cushion 2, slack 1, stall 10, judged after 100 through.
    BacklogControl make()
    {
        BacklogControl control;
        control.setLimits ({ 2, 1, 10, 100 });
        return control;
    }

    /** Levels seen at each look with 10 through between looks; the cuts answered. */
    std::vector<size_t> run (BacklogControl& control, const std::vector<size_t>& levels)
    {
        std::vector<size_t> cuts;
        for (auto level : levels)
        {
            cuts.push_back (control.check (level));
            control.passed (10);
        }
        return cuts;
    }
}

TEST (BacklogControl, LumpsPassAStallOrAStandingBacklogGoesDownToTheCushion)
{
    struct Case
    {
        const char* what;
        std::vector<size_t> levels;
        std::vector<size_t> cuts;
    };

    const std::vector<Case> cases {
        { "lumps that come and go",
          { 1, 6, 0, 8, 2, 9, 1, 7, 3, 0, 5, 2 },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "the cushion and the slack may stand",
          { 3, 5, 3, 4, 3, 6, 3, 3, 3, 4, 3, 3 },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "a backlog that stands a whole window goes down to the cushion, once",
          { 6, 7, 6, 9, 6, 6, 8, 6, 6, 7, 6, 4 },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0 } },
        { "a stall is cut at once",
          { 1, 2, 50, 2, 3, 11, 1 },
          { 0, 0, 48, 0, 0, 9, 0 } },
    };

    for (const auto& c : cases)
    {
        auto control = make();
        EXPECT_EQ (run (control, c.levels), c.cuts) << c.what;
    }
}

TEST (BacklogControl, AResetForgetsWhatStoodBefore)
{
    auto control = make();
    run (control, { 6, 6, 6, 6, 6, 6, 6, 6, 6 });   // 90 through: one look short of a cut
    control.reset();
    EXPECT_EQ (run (control, { 6, 6, 6 }), std::vector<size_t> (3, 0));
}
