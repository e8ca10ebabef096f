// The effect graph on a real audio device (JACK's dummy backend from the test
// environment), driven by its player the way the engine's device managers do:
// effects are loaded on the message thread while the device thread renders.

#include "RackTestHelpers.h"
#include "Rack/FilterGraphPlayer.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/ReverbFilter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
    using NodeID = juce::AudioProcessorGraph::NodeID;

    /** A pass-through node that counts the blocks the device thread gives it. */
    struct BlockCounter final : public juce::AudioProcessor
    {
        BlockCounter() : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                          .withOutput ("Out", juce::AudioChannelSet::stereo())) {}
        const juce::String getName() const override                { return "counter"; }
        void prepareToPlay (double, int) override                   {}
        void releaseResources() override                            {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override { ++blocks; }
        double getTailLengthSeconds() const override                { return 0.0; }
        bool acceptsMidi() const override                           { return false; }
        bool producesMidi() const override                          { return false; }
        juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
        bool hasEditor() const override                             { return false; }
        int getNumPrograms() override                               { return 1; }
        int getCurrentProgram() override                            { return 0; }
        void setCurrentProgram (int) override                       {}
        const juce::String getProgramName (int) override            { return {}; }
        void changeProgramName (int, const juce::String&) override  {}
        void getStateInformation (juce::MemoryBlock&) override      {}
        void setStateInformation (const void*, int) override        {}

        std::atomic<int> blocks { 0 };
    };

    /** Adds a counter between the graph's input and output; returns it. */
    BlockCounter* insertCounter (FilterGraph& graph)
    {
        auto& g = graph.getGraph();
        auto counter = std::make_unique<BlockCounter>();
        auto* raw = counter.get();
        auto node = g.addNode (std::move (counter));
        const auto in = graph.findFilterByName (juce::String::fromUTF8 ("麦克风声音"));
        const auto out = graph.findFilterByName (juce::String::fromUTF8 ("输出到播放或录音"));
        for (int ch = 0; ch < 2; ++ch)
        {
            g.addConnection ({ { in->nodeID, ch }, { node->nodeID, ch } });
            g.addConnection ({ { node->nodeID, ch }, { out->nodeID, ch } });
        }
        return raw;
    }
}

TEST (RackAudio, EffectsLoadWhileTheDeviceRenders)
{
    if (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}).isEmpty())
        GTEST_SKIP() << "needs the test environment's JACK server (scripts/test-env.sh)";

    RackEnvironment env;
    installOutsidePlugins (env.folder);
    loadOutsideProcessors (env.formats);
    testPluginFile().copyFileTo (env.folder.file ("vst/Gain.so"));

    // Two effects to switch between: the built-in one, and one with a VST plug-in and the reverb.
    InternalPluginFormat internal;
    juce::XmlElement other ("FILTERGRAPH");
    other.addChildElement (filterXml (internal.audioInDesc, 1));
    other.addChildElement (filterXml (vstDescription ("Gain.so"), 2));
    other.addChildElement (filterXml (ReverbFilter::getPluginDescription(), 3));
    other.addChildElement (filterXml (internal.audioOutDesc, 4));
    for (int ch = 0; ch < 2; ++ch)
    {
        other.addChildElement (connectionXml (1, ch, 2, ch));
        other.addChildElement (connectionXml (2, ch, 3, ch));
        other.addChildElement (connectionXml (3, ch, 4, ch));
    }
    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (other);
    const auto otherFile = env.folder.file ("effect/other.efx");
    ASSERT_TRUE (graph->saveDocument (otherFile).wasOk());
    ASSERT_TRUE (graph->loadBuiltInEffect());

    juce::AudioDeviceManager devices;
    ASSERT_EQ (devices.initialise (2, 2, nullptr, false), "");
    devices.setCurrentAudioDeviceType ("JACK", true);
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getTypeName(), "JACK");

    FilterGraphPlayer player (*graph, false);
    devices.addAudioCallback (&player);
    EXPECT_EQ (graph->getGraph().getSampleRate(), device->getCurrentSampleRate());
    EXPECT_EQ (graph->getGraph().getBlockSize(), device->getCurrentBufferSizeSamples());

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE (round);
        if (round % 2 == 0)
            ASSERT_TRUE (graph->loadFrom (otherFile, false, false).wasOk());
        else
            ASSERT_TRUE (graph->loadBuiltInEffect());

        // From the next blocks on, the device thread runs the new chain.
        auto* counter = insertCounter (*graph);
        EXPECT_TRUE (runMessageLoopUntil ([counter] { return counter->blocks > 3; }, 5000));
    }

    devices.removeAudioCallback (&player);
    devices.closeAudioDevice();
    EXPECT_EQ (graph->getGraph().getNumNodes(), 4 + 1);
}
