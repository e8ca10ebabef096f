// The effect graph on a real audio device (JACK's dummy backend from the test
// environment), driven by its player the way the engine's device managers do:
// effects are loaded on the message thread while the device thread renders.

#include "RackTestHelpers.h"
#include "Rack/FilterGraphPlayer.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/ReverbFilter.h"
#include "Rack/PluginScanner.h"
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

//==============================================================================
// The whole chain: the engine on the private Pulse server with its virtual
// card, the effect built in the editor, and what a streaming program records.

#include "Engine/EngineAssembly.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "SystemDevices/VirtualCard.h"
#include "Rack/UI/DiyEffectPanel.h"
#include "support/AudioSignals.h"
#include "support/ProgramProcess.h"
#include "CardMicRecording.h"

namespace
{
    constexpr int cardRate = 44100;

    /** Records seconds of the virtual microphone and returns the 1 kHz voice's level over the last second. */
    double recordedVoiceLevel (const TempProgramFolder& folder)
    {
        const auto x = recordCardMic (folder, 1600);
        const auto frames = (int) x.size() / 2;
        if (frames < cardRate)
            return -1.0;
        // Ten cycles of the tone a window: the card link may resample a little.
        return AudioSignals::toneLevel (x, 0, 1000.0, frames - cardRate, cardRate, cardRate / 100, cardRate);
    }
}

TEST (RackAudio, TheEffectBuiltInTheEditorIsWhatTheVirtualMicCarries)
{
    const juce::File zamComp ("/usr/lib/vst/ZamCompX2-vst.so");
    if (! zamComp.existsAsFile())
        GTEST_SKIP() << "zam-plugins is not installed (scripts/deps.sh)";

    TempProgramFolder folder;
    const auto config = folder.file ("config");
    config.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    ASSERT_TRUE (zamComp.copyFileTo (folder.file ("vst/ZamCompX2-vst.so")));
    OutOfProcessScanner::setScannerProgram (juce::File (ZUV_TOOL));

    PulseContext pulse { "rack audio test" };
    ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
    juce::String error;
    ASSERT_TRUE (VirtualCard::create (pulse, cardRate, error)) << error;

    EngineAssembly assembly;
    auto& engine = assembly.getAudioManager();
    engine.setSampleRate (cardRate);
    engine.setMicVolume (50);
    engine.setRecordVolume (80);
    engine.setMusicVolume (0);

    juce::MessageListener* noOwner = nullptr;
    auto diy = std::make_unique<DiyEffectPanel> (&assembly, noOwner);
    auto& document = diy->getHostWindow().getGraphDocument();
    auto& g = diy->getGraph().getGraph();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return document.getScannedList().getNumTypes() == 1
                                                   && document.getPluginList().getRescanButton().isEnabled(); }, 30000));
    ASSERT_EQ (engine.open (2, 2), "");

    // A new effect: input and output, not connected: the microphone carries no voice.
    document.newEffect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return g.getNumNodes() == 2; }));
    juce::Thread::sleep (1500);   // idle null sinks take a moment to start moving
    pumpMessages (50);
    EXPECT_LT (recordedVoiceLevel (folder), 0.005);

    // Drop the compressor between them and connect: the voice goes through it to the card.
    ASSERT_TRUE (document.getGraphPanel()->dropPlugin ("1", { 200, 200 }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return g.getNumNodes() == 3; }, 10000));
    auto in = diy->getGraph().findFilterByName (juce::String::fromUTF8 ("麦克风声音"));
    auto out = diy->getGraph().findFilterByName (juce::String::fromUTF8 ("输出到播放或录音"));
    juce::AudioProcessorGraph::Node::Ptr comp;
    for (auto* n : g.getNodes())
        if (n != in.get() && n != out.get())
            comp = n;
    ASSERT_NE (comp, nullptr);
    EXPECT_EQ (describe (*comp).pluginFormatName, "VST");
    for (int ch = 0; ch < comp->getProcessor()->getTotalNumInputChannels() && ch < 2; ++ch)
        ASSERT_TRUE (g.addConnection ({ { in->nodeID, ch }, { comp->nodeID, ch } }));
    for (int ch = 0; ch < comp->getProcessor()->getTotalNumOutputChannels() && ch < 2; ++ch)
        ASSERT_TRUE (g.addConnection ({ { comp->nodeID, ch }, { out->nodeID, ch } }));
    pumpMessages (50);
    const auto level = recordedVoiceLevel (folder);
    EXPECT_GT (level, 0.05) << "the voice did not reach zuvvad_mic through the plug-in";

    // Taking the compressor out of the chain silences the voice again.
    g.disconnectNode (comp->nodeID);
    pumpMessages (50);
    EXPECT_LT (recordedVoiceLevel (folder), 0.005);

    engine.close();
    diy = nullptr;
    VirtualCard::remove (pulse);
}
