// The lock-free ring between a sound server's callback and the streamer: what
// goes in comes out in order across the wrap, a full ring takes only what
// fits, and the reader can drop the oldest.

#include "Engine/AudioRing.h"

#include <gtest/gtest.h>
#include <deque>
#include <numeric>
#include <vector>

TEST (AudioRing, KeepsOrderAcrossTheWrapAndTakesOnlyWhatFits)
{
    AudioRing ring;
    ring.allocate (64);

    std::vector<unsigned char> in (48), out (64);
    std::iota (in.begin(), in.end(), (unsigned char) 1);

    // Each round writes 48 and reads 40, so the positions wrap at a
    // different place each time and the ring fills up until writes are cut.
    std::deque<unsigned char> model;
    for (int round = 0; round < 6; ++round)
    {
        const auto fits = std::min (in.size(), ring.capacity() - model.size());
        ASSERT_EQ (ring.write (in.data(), in.size()), fits) << round;
        model.insert (model.end(), in.begin(), in.begin() + (long) fits);
        ASSERT_EQ (ring.size(), model.size());

        ASSERT_EQ (ring.read (out.data(), 40), 40u);
        for (size_t k = 0; k < 40; ++k, model.pop_front())
            ASSERT_EQ (out[k], model.front()) << round << " " << k;
    }

    // Silence and a drop of the oldest.
    ring.reset();
    EXPECT_EQ (ring.write (in.data(), 16), 16u);
    EXPECT_EQ (ring.writeSilence (100), 48u);
    EXPECT_EQ (ring.discard (8), 8u);
    ASSERT_EQ (ring.read (out.data(), 64), 56u);
    EXPECT_EQ (out[0], 9);
    EXPECT_EQ (out[7], 16);
    EXPECT_EQ (out[8], 0);
    EXPECT_EQ (out[55], 0);
    EXPECT_EQ (ring.size(), 0u);
    EXPECT_EQ (ring.discard (8), 0u);
}
