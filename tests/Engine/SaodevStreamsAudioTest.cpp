// SAODEV's hardware streams on the test environment's server, the Pulse
// streams on either server and PipeWire's own where PipeWire runs: blocks of
// input come from the fake microphone while output is taken, and a playback
// device that goes is reported at once, never waited for.

#include "Engine/CardLinkSelector.h"
#include "Engine/SaodevPipeWireStreams.h"
#include "Engine/SaodevPulseStreams.h"
#include "Platform/PulseContext.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
    constexpr int rate = 44100, blockFrames = 441;
    constexpr size_t blockBytes = blockFrames * 8;
    const char* const sinkName = "zuv_unplugged_speakers";

    /** Never started: waits see a thread that is not asked to exit. */
    struct NotExiting : juce::Thread
    {
        NotExiting() : juce::Thread ("test") {}
        void run() override {}
    };
}

class SaodevStreamsAudio : public ::testing::TestWithParam<bool>   // PipeWire's own streams
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
        if (GetParam() && ! CardLinkSelector::isPipeWireServer())
            GTEST_SKIP() << "PipeWire's own streams need PipeWire (ZUV_SOUND_SERVER=pipewire)";

        module = pulse.loadModule ("module-null-sink", juce::String ("sink_name=") + sinkName + " rate=44100");
        ASSERT_TRUE (module.has_value());
        hardware.sink = pulse.findSink (sinkName);
        hardware.source = pulse.findSource (juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_MIC", "fake_mic"));
        ASSERT_TRUE (hardware.sink.has_value() && hardware.source.has_value());

        if (GetParam())
            streams = std::make_unique<SaodevPipeWireStreams>();
        else
            streams = std::make_unique<SaodevPulseStreams> (pulse);
    }

    void TearDown() override
    {
        streams.reset();
        if (module.has_value())
            pulse.unloadModule (*module);
    }

    /** One block in and out, as the device's thread does; false when the streams failed. */
    bool passBlock()
    {
        if (! streams->waitForInput (blockBytes, thread) || streams->hasFailed())
            return false;
        streams->readInput (block.data(), blockBytes);
        streams->writeOutput (block.data(), blockBytes);
        return true;
    }

    PulseContext pulse { "saodev streams test" };
    std::optional<juce::uint32> module;
    SaodevHardware hardware;
    std::unique_ptr<SaodevStreams> streams;
    NotExiting thread;
    std::vector<char> block = std::vector<char> (blockBytes);
};

TEST_P (SaodevStreamsAudio, BlocksComeAndADeviceThatGoesIsReported)
{
    ASSERT_EQ (streams->open (hardware, rate, blockFrames), "");
    EXPECT_GT (streams->getOutputLump(), 0u);

    // A second of the microphone, block by block (an idle sink may take a moment to start).
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (passBlock()) << "block " << i;
    EXPECT_FALSE (streams->hasFailed());

    // The speakers go: the streams say so within moments.
    ASSERT_TRUE (pulse.unloadModule (*module));
    module.reset();
    auto blocksAfter = 0;
    while (passBlock() && blocksAfter < 300)
        ++blocksAfter;
    EXPECT_TRUE (streams->hasFailed());
    EXPECT_LT (blocksAfter, 300);
}

INSTANTIATE_TEST_SUITE_P (EitherStreams, SaodevStreamsAudio, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "PipeWire" : "Pulse"; });
