/*
 * Feeds the engine's audio callback constant signals and compares the two sounds it makes: the
 * monitor output in the float buffers, and the broadcast read as 32-bit stereo frames from the
 * streamer's record queue. A test sets levels and switches, fills the music and music-only queues,
 * calls the callback by hand and then reads both results, so no sound card is involved. Levels set
 * before an engine's first block count at once, while later changes glide, which is why many tests
 * start with a new engine. The effect graph is registered by address and has to be removed before
 * it is destroyed.
 */
#include "Engine/MyAudioManager.h"
#include "Engine/MyASIOManager.h"
#include "ScriptedCardLink.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <functional>

namespace
{
    // Frames per block. The queues hold stereo frames of two 32-bit samples, 8 bytes a frame, so
    // one block is n * 8 = 512 bytes and n * 2 = 128 samples.
    constexpr int n = 64;
    // 2 to the power 31, which turns an integer sample into a fraction of full scale. The test
    // signals are scaled by 2147483647 instead, so that 1.0 would still fit an int32; the
    // difference is far below the 1e-6 tolerances.
    constexpr double fullScale = 2147483648.0;

    /** The effect graph's stand-in: the voice is the mic bus unchanged. */
    struct IdentityGraph : juce::AudioIODeviceCallback
    {
        // Outputs without a matching input are written as silence, so no output buffer keeps old
        // samples.
        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int samples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            ++calls;
            for (int c = 0; c < numOut; ++c)
                for (int k = 0; k < samples; ++k)
                    out[c][k] = c < numIn ? in[c][k] : 0.0f;
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
        // Counts callbacks, so a test can tell that one engine block ran the graph exactly once.
        int calls = 0;
    };

    /** One block through the mix with constant signals on every input. */
    struct Block
    {
        // Left and right differ in all three signals, so swapped or merged channels change the
        // expected numbers.
        float micLeft = 0.1f, micRight = 0.2f;
        double musicLeft = 0.5, musicRight = -0.25;
        double notMixLeft = 0.1, notMixRight = -0.1;
        // May be lowered to leave the queue short, but not raised above n * 8: run() builds just
        // one block of music and writes this many bytes from it.
        int musicBytes = n * 8;   // what the music queue holds before the block

        float monitorLeft = 0, monitorRight = 0;
        std::vector<juce::int32> broadcast;
        // Bytes remaining in the music queue after the block; "Left" here means left over, not the
        // left channel.
        size_t musicLeftInQueue = 0;

        // Empties the three queues first, so that the results come from this block's data alone.
        // Gains and ramps inside the engine carry on from one call to the next, which tests that
        // call this repeatedly rely on.
        void run (EngineDeviceManager& engine)
        {
            auto& streamer = engine.getStreamer();
            streamer.getMusicQueue().clear();
            streamer.getNotMixQueue().clear();
            streamer.getRecordQueue().clear();

            std::vector<juce::int32> music, notMix;
            for (int k = 0; k < n; ++k)
            {
                music.push_back ((juce::int32) (musicLeft * 2147483647.0));
                music.push_back ((juce::int32) (musicRight * 2147483647.0));
                notMix.push_back ((juce::int32) (notMixLeft * 2147483647.0));
                notMix.push_back ((juce::int32) (notMixRight * 2147483647.0));
            }
            streamer.getMusicQueue().write (music.data(), (size_t) musicBytes);
            streamer.getNotMixQueue().write (notMix.data(), (size_t) n * 8);

            // The outputs start at 9.0, a value no test expects, so a callback that leaves them
            // unwritten shows up.
            std::vector<float> inL ((size_t) n, micLeft), inR ((size_t) n, micRight), outL ((size_t) n, 9.0f), outR ((size_t) n, 9.0f);
            const float* inputs[] = { inL.data(), inR.data() };
            float* outputs[] = { outL.data(), outR.data() };

            engine.audioDeviceIOCallback (inputs, 2, outputs, 2, n);

            // The last sample stands for the whole block, which the comparison below backs up by
            // requiring the first to equal it. This holds for the monitor even while the mic boost
            // glides, as long as the ear return is off and the voice is not heard there.
            monitorLeft = outL[(size_t) n - 1];
            monitorRight = outR[(size_t) n - 1];
            EXPECT_EQ (outL.front(), outL.back());

            broadcast.assign ((size_t) n * 2, 0);
            // Takes the full 512 bytes in one read, so the callback has to have queued a complete
            // block of broadcast by now.
            EXPECT_TRUE (streamer.getRecordQueue().read (broadcast.data(), (size_t) n * 8));
            musicLeftInQueue = streamer.getMusicQueue().size();
        }
    };

    struct MixCase
    {
        const char* name;
        // Gets both the engine and the block and runs before the first callback, so a case can
        // change settings as well as input signals without starting a glide.
        std::function<void (EngineDeviceManager&, Block&)> setup;
        double monitorLeft, monitorRight;     // expected output samples
        double broadcastLeft, broadcastRight; // expected broadcast, full scale 1.0
    };
}

class Mix : public ::testing::Test
{
protected:
    Mix() : engine (std::make_unique<ScriptedCardLink>())
    {
        engine.setMusicVolume (50);
        engine.setNotMixVolume (40);
        engine.setMicVolume (80);
        engine.setMonitorVolume (60);
        engine.setRecordVolume (90);
        engine.addAudioCallback (&graph);
    }

    // The body of the destructor runs before the members go, so the engine lets go of the graph
    // while both still exist. Members are destroyed in reverse order, graph first, and the engine
    // would otherwise hold a dangling pointer for a moment.
    ~Mix() override { engine.removeAudioCallback (&graph); }

    MyAudioManager engine;
    IdentityGraph graph;
};

// Inputs: mic (0.1, 0.2), music (0.5, -0.25) at 50 %, music-only (0.1, -0.1)
// at 40 %, mic level 80 %, monitor 60 %, recording 90 %, boost 1, graph = identity.
TEST_F (Mix, ArithmeticTable)
{
    // The first row traced: music 0.5 x 50 % = 0.25 and music-only 0.1 x 40 % = 0.04 make 0.29,
    // which the monitor level of 60 % turns into 0.174. On the right, -0.125 - 0.04 = -0.165
    // becomes -0.099. Rows that leave the monitor alone repeat these two results as plain numbers.
    // The voice is 0.1 x 80 % = 0.08, and 0.072 after the recording level.
    const MixCase cases[] = {
        { "all switches off: hear music and music-only, broadcast the voice",
          [] (auto&, auto&) {}, (0.25 + 0.04) * 0.6, (-0.125 - 0.04) * 0.6, 0.08 * 0.9, 0.16 * 0.9 },
        { "ear return adds the voice to what the user hears",
          [] (auto& e, auto&) { e.setEarReturn (true); },
          (0.25 + 0.08 + 0.04) * 0.6, (-0.125 + 0.16 - 0.04) * 0.6, 0.08 * 0.9, 0.16 * 0.9 },
        { "stereo mix puts the music, not the music-only stream, into the broadcast",
          [] (auto& e, auto&) { e.setStereoMix (true); },
          (0.25 + 0.04) * 0.6, (-0.125 - 0.04) * 0.6, (0.08 + 0.25) * 0.9, (0.16 - 0.125) * 0.9 },
        { "channel copy 1: the left input feeds both channels",
          [] (auto& e, auto&) { e.setMicChannelCopy (1); }, 0.174, -0.099, 0.08 * 0.9, 0.08 * 0.9 },
        { "channel copy 2: the right input feeds both channels",
          [] (auto& e, auto&) { e.setMicChannelCopy (2); }, 0.174, -0.099, 0.16 * 0.9, 0.16 * 0.9 },
        { "channel copy 1 with a signal on the right input only is silent",
          [] (auto& e, auto& b) { e.setMicChannelCopy (1); b.micLeft = 0.0f; }, 0.174, -0.099, 0.0, 0.0 },
        { "mic level 100 and boost 10 multiply by ten, unlimited before the graph",
          [] (auto& e, auto& b) { e.setMicVolume (100); e.setMicBoost (10); b.micLeft = 0.05f; b.micRight = -0.07f; },
          0.174, -0.099, 0.5 * 0.9, -0.7 * 0.9 },
        { "+1.5 and -1.5 after the recording level are written as +-2147483646",
          [] (auto& e, auto& b) { e.setMicVolume (100); e.setMicBoost (10); e.setRecordVolume (100);
                                  // 0.15 x 10 = 1.5 is beyond full scale and meets the limit. The
                                  // table's tolerance of 1e-6 is about 2147 integer steps, so the
                                  // exact limit value is left to the next test.
                                  b.micLeft = 0.15f; b.micRight = -0.15f; },
          0.174, -0.099, 2147483646.0 / fullScale, -2147483646.0 / fullScale },
        { "a music queue short of one block gives silent music and keeps its bytes",
          [] (auto&, auto& b) { b.musicBytes = n * 8 - 8; }, 0.04 * 0.6, -0.04 * 0.6, 0.08 * 0.9, 0.16 * 0.9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row gets its own engine instead of the fixture's, so settings do not leak into the
        // next row and the first block already has the final gains.
        MyAudioManager fresh (std::make_unique<ScriptedCardLink>());
        fresh.setMusicVolume (50);
        fresh.setNotMixVolume (40);
        fresh.setMicVolume (80);
        fresh.setMonitorVolume (60);
        fresh.setRecordVolume (90);
        IdentityGraph voice;
        fresh.addAudioCallback (&voice);

        Block block;
        c.setup (fresh, block);
        block.run (fresh);

        EXPECT_NEAR (block.monitorLeft, c.monitorLeft, 1e-6);
        EXPECT_NEAR (block.monitorRight, c.monitorRight, 1e-6);
        EXPECT_NEAR (block.broadcast[0] / fullScale, c.broadcastLeft, 1e-6);
        EXPECT_NEAR (block.broadcast[1] / fullScale, c.broadcastRight, 1e-6);
        // Index n * 2 - 2 is the last left sample, as the frames are interleaved; equal ends mean
        // the left broadcast did not drift within the block.
        EXPECT_EQ (block.broadcast[0], block.broadcast[(size_t) n * 2 - 2]);
        // Music is taken as a whole block or not at all: 512 bytes leave 0, while the short queue
        // of 504 bytes still holds all 504.
        EXPECT_EQ (block.musicLeftInQueue, (size_t) block.musicBytes == (size_t) n * 8 ? 0u : (size_t) block.musicBytes);

        fresh.removeAudioCallback (&voice);
    }
}

TEST_F (Mix, LimitedSamplesAreExactAndTruncatedTowardsZero)
{
    // Set before the first block, so the boost of 10 applies from its first sample and 0.15
    // reaches 1.5 at once.
    engine.setMicVolume (100);
    engine.setMicBoost (10);
    engine.setRecordVolume (100);

    Block block;
    block.micLeft = 0.15f;
    block.micRight = -0.15f;
    block.run (engine);
    EXPECT_EQ (block.broadcast[0], 2147483646);
    EXPECT_EQ (block.broadcast[1], -2147483646);

    // 0.3 x 2^31 = 644245094.4 -> 644245094; negative values truncate up.
    // (Once the boost has glided down to 1.)
    engine.setMicBoost (1);
    block.micLeft = 0.3f;
    block.micRight = -0.3f;
    // With a ramp of 240 samples the blocks start at 0, 64, 128, 192 and 256, so the last one lies
    // wholly after the glide. Only that block's broadcast is left in the fields when the loop
    // ends.
    for (int start = 0; start < engine.getGainRampSamples() + n; start += n)   // the last block starts past the ramp
        block.run (engine);
    // Builds the expected sample with float operations and widens to double just before scaling.
    // Neighbouring floats near 0.3 are 64 integer steps apart, so doing the levels in double could
    // miss an exact comparison.
    EXPECT_EQ (block.broadcast[0], (juce::int32) ((double) (100.0f * (100.0f * 0.3f * 1.0f / 100.0f) / 100.0f) * fullScale));
    EXPECT_EQ (block.broadcast[1], -block.broadcast[0]);
}

namespace
{
    /** Blocks of constant signals (those of Block) through the mix, every
        sample of the left monitor output and the left broadcast kept. */
    struct Signals
    {
        // Successive runs append to these, so a glide over several blocks can be indexed as one
        // series of samples.
        std::vector<double> monitor, broadcast;

        // Unlike Block::run, this does not clear the queues. It writes exactly the frames the
        // callback is asked for, so the streams stay in step from call to call as long as the
        // callback consumes them all.
        void run (EngineDeviceManager& engine, int frames)
        {
            const Block levels;
            auto& streamer = engine.getStreamer();
            std::vector<juce::int32> music, notMix;
            for (int k = 0; k < frames; ++k)
            {
                music.push_back ((juce::int32) (levels.musicLeft * 2147483647.0));
                music.push_back ((juce::int32) (levels.musicRight * 2147483647.0));
                notMix.push_back ((juce::int32) (levels.notMixLeft * 2147483647.0));
                notMix.push_back ((juce::int32) (levels.notMixRight * 2147483647.0));
            }
            streamer.getMusicQueue().write (music.data(), (size_t) frames * 8);
            streamer.getNotMixQueue().write (notMix.data(), (size_t) frames * 8);

            std::vector<float> inL ((size_t) frames, levels.micLeft), inR ((size_t) frames, levels.micRight);
            std::vector<float> outL ((size_t) frames), outR ((size_t) frames);
            const float* inputs[] = { inL.data(), inR.data() };
            float* outputs[] = { outL.data(), outR.data() };
            engine.audioDeviceIOCallback (inputs, 2, outputs, 2, frames);

            std::vector<juce::int32> back ((size_t) frames * 2);
            EXPECT_TRUE (streamer.getRecordQueue().read (back.data(), back.size() * 4));
            for (int k = 0; k < frames; ++k)
            {
                monitor.push_back (outL[(size_t) k]);
                // Dividing an int32 by a power of two is exact in double, so equal values here
                // mean equal integer samples.
                broadcast.push_back (back[(size_t) k * 2] / fullScale);
            }
        }
    };
}

// A change of any level or switch glides from the old value to the new one in
// a straight line over the ramp, across block boundaries, and then holds the
// exact value a mix started at the new settings gives.
TEST_F (Mix, LevelChangesGlide)
{
    // The flag picks the output to compare. With ear return and stereo mix off, the music and
    // monitor levels move the monitor signal, while the mic and recording levels move the
    // broadcast.
    struct Case { const char* what; std::function<void (EngineDeviceManager&)> change; bool heard; };
    const Case cases[] = {
        { "music level",      [] (auto& e) { e.setMusicVolume (100); },   true },
        { "music-only level", [] (auto& e) { e.setNotMixVolume (0); },    true },
        { "monitor level",    [] (auto& e) { e.setMonitorVolume (100); }, true },
        { "ear return on",    [] (auto& e) { e.setEarReturn (true); },    true },
        { "mic level",        [] (auto& e) { e.setMicVolume (20); },      false },
        { "mic boost",        [] (auto& e) { e.setMicBoost (3); },        false },
        { "recording level",  [] (auto& e) { e.setRecordVolume (10); },   false },
        { "stereo mix on",    [] (auto& e) { e.setStereoMix (true); },    false },
    };
    // 240 is not a multiple of 50, so the ramp ends 40 samples into the fifth block.
    constexpr int frames = 50;   // the ramp (240 samples) ends inside a block

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MyAudioManager glide (std::make_unique<ScriptedCardLink>()), fresh (std::make_unique<ScriptedCardLink>());
        IdentityGraph graphA, graphB;
        for (auto* e : { &glide, &fresh })
        {
            e->setMusicVolume (50);
            e->setNotMixVolume (40);
            e->setMicVolume (80);
            e->setMonitorVolume (60);
            e->setRecordVolume (90);
        }
        glide.addAudioCallback (&graphA);
        fresh.addAudioCallback (&graphB);
        // Changed before its first block, this engine starts at the new settings and supplies the
        // target value.
        c.change (fresh);

        Signals before, during, settled;
        // One block has to run before the change, as the glide needs a mix already running at the
        // old settings; its last sample is the starting value.
        before.run (glide, frames);
        c.change (glide);
        const auto ramp = glide.getGainRampSamples();
        ASSERT_GT (ramp, 0);
        // For a ramp of 240 this runs 7 blocks, 350 samples, enough to cover the ramp and at least
        // one whole block after it.
        for (int done = 0; done < ramp + 2 * frames; done += frames)
            during.run (glide, frames);
        settled.run (fresh, frames);

        const auto& was = c.heard ? before.monitor : before.broadcast;
        const auto& now = c.heard ? during.monitor : during.broadcast;
        const auto& target = c.heard ? settled.monitor : settled.broadcast;
        const auto from = was.back(), to = target.back();
        // Without a clear distance between old and new value, a change with no effect would pass
        // the checks below.
        ASSERT_GT (std::abs (to - from), 0.01);

        // The straight line: each sample a ramp's step further, never past the target.
        const auto stepSize = (to - from) / ramp;
        // The first sample after the change is already one step on, hence k + 1. For the music
        // level, 0.174 goes to 0.324 in steps of 0.15 / 240 = 0.000625: sample 0 is 0.174625 and
        // sample 239 is the target.
        for (int k = 0; k < ramp; ++k)
            EXPECT_NEAR (now[(size_t) k], from + stepSize * (k + 1), 1e-6) << "sample " << k;
        // Then the new value: in the rest of the block the ramp ended in (the
        // broadcast's loudness stage takes that block's levels into the voice
        // bus, another rounding), and from the next block on the steady mix at
        // the new settings, bit for bit.
        const auto firstSteady = (size_t) ((ramp + frames - 1) / frames * frames);
        // For a ramp of 240, firstSteady is (240 + 49) / 50 * 50 = 250, so samples 240 to 249 are
        // compared with a tolerance and those from 250 on exactly.
        for (size_t k = (size_t) ramp; k < firstSteady; ++k)
            EXPECT_NEAR (now[k], to, 1e-6) << "sample " << k;
        // Makes sure the exact comparison has samples to look at and does not pass on an empty
        // range.
        ASSERT_LT (firstSteady, now.size());
        for (size_t k = firstSteady; k < now.size(); ++k)
            ASSERT_EQ (now[k], to) << "sample " << k;

        glide.removeAudioCallback (&graphA);
        fresh.removeAudioCallback (&graphB);
    }
}

TEST_F (Mix, MetersFeedTheDuckingLevelAndTheGraphSeesTheMicBus)
{
    Block block;
    block.micLeft = -0.3f;
    block.micRight = 0.1f;
    block.run (engine);

    // The peak is a magnitude taken after the mic level: -0.3 x 80 % reads as 0.24, without its
    // sign.
    EXPECT_NEAR (engine.getMicPeakLeft(), 0.24, 1e-6);
    EXPECT_NEAR (engine.getMicPeakRight(), 0.08, 1e-6);
    EXPECT_EQ (graph.calls, 1);
}

TEST_F (Mix, TheMeterShowsTheVoiceTheEffectLetsThrough)
{
    // A new effect whose input and output are not wired: a loud microphone, no voice.
    struct SilentGraph : IdentityGraph
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int samples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOut; ++c)
                juce::FloatVectorOperations::clear (out[c], samples);
        }
    };

    struct Case { const char* what; IdentityGraph* effect; double left, right; };
    SilentGraph silent;
    const Case cases[] = {
        { "passes the voice", &graph, 0.24, 0.08 },
        { "passes nothing", &silent, 0.0, 0.0 },
        { "no effect at all", nullptr, 0.0, 0.0 },
    };
    for (auto& c : cases)
    {
        // The fixture's graph is taken out first, so the case's effect is the sole callback, or
        // there is none. In the first case the effect is that same graph, added again.
        engine.removeAudioCallback (&graph);
        if (c.effect != nullptr)
            engine.addAudioCallback (c.effect);

        Block block;
        block.micLeft = -0.3f;
        block.micRight = 0.1f;
        block.run (engine);
        // The microphone meter reads the same in all three cases, which shows that it does not
        // depend on the effect, while the voice meter follows what comes out of it.
        EXPECT_NEAR (engine.getMicPeakLeft(), 0.24, 1e-6) << c.what;
        EXPECT_NEAR (engine.getVoicePeakLeft(), c.left, 1e-6) << c.what;
        EXPECT_NEAR (engine.getVoicePeakRight(), c.right, 1e-6) << c.what;

        if (c.effect != nullptr)
            engine.removeAudioCallback (c.effect);
        // Put back so that the removal at the top of the next round, and the one in the fixture's
        // destructor, find it registered. The silent effect, a local, is already removed by then.
        engine.addAudioCallback (&graph);
    }
}

TEST_F (Mix, WithoutAGraphTheBroadcastCarriesOnlyTheStereoMix)
{
    engine.removeAudioCallback (&graph);
    engine.setStereoMix (true);

    Block block;
    // Block::run empties the queues each time, so a pile-up would have to be in the engine's own
    // buffers. Music summed over blocks would give 0.45 and then 0.675 instead of 0.225; a leaking
    // voice would add 0.072.
    for (int i = 0; i < 3; ++i)   // music must not pile up from block to block
        block.run (engine);

    EXPECT_NEAR (block.broadcast[0] / fullScale, 0.25 * 0.9, 1e-6);
    engine.addAudioCallback (&graph);
}

TEST_F (Mix, SteadyStateAllocatesNothing)
{
    // With both switches on, the blocks also go through the paths that add the voice to the
    // monitor and the music to the broadcast.
    engine.setEarReturn (true);
    engine.setStereoMix (true);

    // All test buffers are made before counting starts. Block::run cannot serve here, since it
    // builds vectors of its own.
    std::vector<juce::int32> card ((size_t) n * 2, 1000);
    std::vector<juce::int32> broadcast ((size_t) n * 2);
    std::vector<float> inL ((size_t) n, 0.1f), inR ((size_t) n, 0.2f), outL ((size_t) n), outR ((size_t) n);
    const float* inputs[] = { inL.data(), inR.data() };
    float* outputs[] = { outL.data(), outR.data() };
    auto& streamer = engine.getStreamer();

    auto block = [&]
    {
        streamer.getMusicQueue().write (card.data(), (size_t) n * 8);
        streamer.getNotMixQueue().write (card.data(), (size_t) n * 8);
        engine.audioDeviceIOCallback (inputs, 2, outputs, 2, n);
        streamer.getRecordQueue().read (broadcast.data(), (size_t) n * 8);
    };

    block();   // the first block sizes the buffers

    {
        // Lives in its own scope, so it is gone before the counter for the real measurement
        // starts.
        CountAllocations probe;   // the counter sees allocations at all
        ::operator delete (::operator new (16));   // an explicit call, never elided
        ASSERT_EQ (probe.count(), 1u);
    }

    CountAllocations counter;
    for (int i = 0; i < 50; ++i)
        block();
    EXPECT_EQ (counter.count(), 0u);
}

TEST_F (Mix, OtherChannelCountsRenderLikeJuce)
{
    // A mono device: the first callback renders straight into the outputs.
    std::vector<float> in ((size_t) n, 0.5f), out ((size_t) n, 9.0f);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };

    // The levels set by the fixture do not apply on this path: 0.5 comes out as 0.5, and nothing
    // is queued for the broadcast.
    engine.audioDeviceIOCallback (inputs, 1, outputs, 1, n);
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_EQ (engine.getStreamer().getRecordQueue().size(), 0u);

    engine.removeAudioCallback (&graph);
    // The buffer still holds 0.5 from the call before, so reading 0.0 means the engine cleared it
    // when no callback was registered.
    engine.audioDeviceIOCallback (inputs, 1, outputs, 1, n);
    EXPECT_EQ (out[0], 0.0f);
    engine.addAudioCallback (&graph);
}

TEST (EngineManagers, SettersKeepTheirRanges)
{
    MyAudioManager audio (std::make_unique<ScriptedCardLink>());
    MyASIOManager asio (std::make_unique<ScriptedCardLink>());

    // The casts give the list a single element type, so both managers go through the same checks
    // by way of their base class.
    for (EngineDeviceManager* engine : { (EngineDeviceManager*) &audio, (EngineDeviceManager*) &asio })
    {
        EXPECT_EQ (engine->getSampleRate(), 48000);
        EXPECT_EQ (engine->getMicBoost(), 1);
        EXPECT_EQ (engine->getMicChannelCopy(), 0);
        EXPECT_TRUE (engine->getMicClear());
        EXPECT_FALSE (engine->isDenoiserReady());
        EXPECT_EQ (engine->getMusicVolume(), 100);

        // The order matters, as a value out of range is ignored, not clamped: 101 leaves the boost
        // at 1 instead of making it 100, and -5 leaves the 7 set just before.
        const std::pair<int, int> boosts[] = { { 0, 1 }, { 101, 1 }, { 100, 100 }, { 1, 1 }, { 7, 7 }, { -5, 7 } };
        for (auto [value, expected] : boosts)
        {
            engine->setMicBoost (value);
            EXPECT_EQ (engine->getMicBoost(), expected) << "setMicBoost(" << value << ")";
        }

        // Again each rejected value leaves the previous one: 3 and -1 both keep the 2 from the
        // first pair.
        const std::pair<int, int> copies[] = { { 2, 2 }, { 3, 2 }, { -1, 2 }, { 1, 1 }, { 0, 0 } };
        for (auto [value, expected] : copies)
        {
            engine->setMicChannelCopy (value);
            EXPECT_EQ (engine->getMicChannelCopy(), expected) << "setMicChannelCopy(" << value << ")";
        }

        // What is read back is a 25th of what was set: 25 gives 1.0 and 12.5 gives 0.5.
        engine->setMicClearAmount (25.0f);
        engine->setMicClearThreshold (12.5f);
        EXPECT_FLOAT_EQ (engine->getMicClearAmount(), 1.0f);
        EXPECT_FLOAT_EQ (engine->getMicClearThreshold(), 0.5f);

        // Set on the engine but read from its streamer, so this checks that the switches are
        // handed on.
        engine->setVocalRemoval (true);
        engine->setDucking (true);
        EXPECT_TRUE (engine->getStreamer().getVocalRemoval());
        EXPECT_TRUE (engine->getStreamer().getDucking());

        // Closing twice is harmless.
        engine->close();
        engine->close();
    }
}

TEST (EngineManagers, DeviceTypes)
{
    MyAudioManager audio (std::make_unique<ScriptedCardLink>());
    const auto& types = audio.getAvailableDeviceTypes();
    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->getTypeName(), "SAO");
    // JUCE asks for a scan before a device type's names are read.
    types[0]->scanForDevices();
    EXPECT_EQ (types[0]->getDeviceNames(), juce::StringArray ("SAODEV"));
    EXPECT_EQ (types[0]->getDefaultDeviceIndex (false), 0);
    EXPECT_FALSE (types[0]->hasSeparateInputsAndOutputs());
    // An unknown output name gives null, so there is no device here for the caller to delete.
    EXPECT_EQ (types[0]->createDevice ("other", {}), nullptr);

    MyASIOManager asio (std::make_unique<ScriptedCardLink>());
    ASSERT_EQ (asio.getAvailableDeviceTypes().size(), 1);
    EXPECT_EQ (asio.getAvailableDeviceTypes()[0]->getTypeName(), "JACK");
}
