// Hosting real VST 2 plug-ins through the project's own headers: a Debian
// plug-in in an effect that is saved, loaded back with its state and gives
// the same output; the project's test plug-in behind the built-in wrappers;
// and the graph's player as the engine drives it.

#include "RackTestHelpers.h"
#include "Rack/FilterGraphPlayer.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/ManipulatorFilter.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/PurifyFilter2.h"
#include "Rack/ReverbFilter.h"

#include <gtest/gtest.h>

namespace
{
    using NodeID = juce::AudioProcessorGraph::NodeID;

    const juce::File debianPlugin ("/usr/lib/vst/ZamVerb-vst.so");

    /** What the test plug-in does to one sample. */
    float testPluginOutput (float in, float threshold, float amount)
    {
        // The gate comes first, then the gain. With threshold 1 and amount 0.5 an input of 0.05 is
        // below 0.1 and gives 0, while 0.4 gives 0.2. The comparison is strict, so a threshold of
        // 0 leaves the gate open and just the gain applies.
        return (std::abs (in) < threshold * 0.1f ? 0.0f : in) * amount;
    }

    // The pointer belongs to the graph's node and lasts no longer than that node, so callers must
    // drop it once the graph loads another effect. It is null both for an id the graph does not
    // have and for a node whose processor is no plug-in instance.
    juce::AudioPluginInstance* instanceOf (FilterGraph& graph, NodeID id)
    {
        auto node = graph.getGraph().getNodeForId (id);
        return node != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (node->getProcessor()) : nullptr;
    }

    /** A minimal device for driving the player the way an engine's device does. */
    struct TestDevice : public juce::AudioIODevice
    {
        // Rate, block size and channel counts are fixed and have to match the buffers a test
        // passes to the player: 48000 Hz, 512 samples, two channels each way. start() drops its
        // callback, so no audio thread exists and the test calls the player itself.
        TestDevice() : AudioIODevice ("test", "test") {}
        juce::StringArray getOutputChannelNames() override          { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override           { return { "L", "R" }; }
        juce::Array<double> getAvailableSampleRates() override      { return { 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override         { return { 512 }; }
        int getDefaultBufferSize() override                         { return 512; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override                                      { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override                                   { return true; }
        juce::String getLastError() override                        { return {}; }
        int getCurrentBufferSizeSamples() override                  { return 512; }
        double getCurrentSampleRate() override                      { return 48000.0; }
        int getCurrentBitDepth() override                           { return 32; }
        // A bit mask, not a count: 3 is binary 11, so channels 0 and 1 are active. The value 2
        // would mean channel 1 alone.
        juce::BigInteger getActiveOutputChannels() const override   { return 3; }
        juce::BigInteger getActiveInputChannels() const override    { return 3; }
        int getOutputLatencyInSamples() override                    { return 0; }
        int getInputLatencyInSamples() override                     { return 0; }
    };
}

TEST (PluginHosting, DebianPluginEffectSavesLoadsAndSoundsTheSame)
{
    if (! debianPlugin.existsAsFile())
        GTEST_SKIP() << "zam-plugins is not installed (scripts/deps.sh)";

    RackEnvironment env;
    // The copy must be in place before the graph is restored, because that is when the stored name
    // is resolved; the path check further down expects this very file and not the one under
    // /usr/lib.
    debianPlugin.copyFileTo (env.folder.file ("vst/ZamVerb-vst.so"));
    InternalPluginFormat internal;

    // An effect as the plug-in list would have stored it on another machine.
    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1));
    // Neither this folder nor the .dll exists here, so the node can be created only if the loader
    // reduces the path to its bare name and finds ZamVerb-vst.so in the environment's vst folder.
    root.addChildElement (filterXml (vstDescription ("C:\\Program Files\\VstPlugins\\ZamVerb-vst.dll", "ZamVerb"), 2));
    root.addChildElement (filterXml (ReverbFilter::getPluginDescription(), 3));
    root.addChildElement (filterXml (internal.audioOutDesc, 4));
    for (int ch = 0; ch < 2; ++ch)
    {
        root.addChildElement (connectionXml (1, ch, 2, ch));
        root.addChildElement (connectionXml (2, ch, 3, ch));
        root.addChildElement (connectionXml (3, ch, 4, ch));
    }

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (root);
    ASSERT_EQ (nodeIds (graph->getGraph()), (std::vector<juce::uint32> { 1, 2, 3, 4 }));

    auto* room = instanceOf (*graph, NodeID (2));
    ASSERT_NE (room, nullptr);
    EXPECT_EQ (room->getTotalNumInputChannels(), 2);
    EXPECT_EQ (graph->getGraph().getConnections().size(), 6u);
    EXPECT_EQ (describe (*graph->getGraph().getNodeForId (NodeID (2))).fileOrIdentifier,
               env.folder.file ("vst/ZamVerb-vst.so").getFullPathName());
    ASSERT_GE (room->getParameters().size(), 2);

    // Non-default settings that must survive the file.
    for (auto* p : room->getParameters())
        p->setValue (p->getValue() < 0.5f ? 0.75f : 0.25f);
    // Values are read back from the plug-in instead of being assumed to be 0.25 or 0.75, so one
    // that rounds a parameter to its own steps is compared with what it really holds.
    const auto settings = [] (juce::AudioPluginInstance& plugin)
    {
        juce::Array<float> values;
        for (auto* p : plugin.getParameters())
            values.add (p->getValue());
        return values;
    };
    const auto before = settings (*room);

    const auto input = testSignal (24000);
    const auto output = processThrough (graph->getGraph(), input);
    // Shows that the chain changes the sound. Without it the later comparison of two outputs would
    // also pass if both graphs merely passed the input through.
    EXPECT_GT (maxDifference (output, input), 0.01f);

    const auto file = env.folder.file ("effect/room.efx");
    ASSERT_TRUE (graph->saveDocument (file).wasOk());

    // A second graph with its own plug-in instance, which has not been given the changed settings:
    // they can reach it through the file alone. The first graph stays alive as the reference for
    // ids, sound and XML.
    auto loaded = env.makeGraph();
    ASSERT_TRUE (loaded->loadFrom (file, false, false).wasOk());
    ASSERT_EQ (nodeIds (loaded->getGraph()), nodeIds (graph->getGraph()));
    auto* roomLoaded = instanceOf (*loaded, NodeID (2));
    ASSERT_NE (roomLoaded, nullptr);
    EXPECT_EQ (settings (*roomLoaded), before);
    EXPECT_EQ (loaded->getGraph().getConnections().size(), 6u);

    const auto outputLoaded = processThrough (loaded->getGraph(), input);
    EXPECT_LT (maxDifference (outputLoaded, output), 1.0e-5f);

    // Written again, the document is the same, but for the moment each plug-in
    // filled in its description ("infoUpdateTime" is the time of the call).
    auto withoutUpdateTimes = [] (std::unique_ptr<juce::XmlElement> xml)
    {
        for (auto* filter : xml->getChildWithTagNameIterator ("FILTER"))
            if (auto* plugin = filter->getChildByName ("PLUGIN"))
                plugin->removeAttribute ("infoUpdateTime");
        return xml;
    };
    // The right-hand tree is a temporary that lives until the whole expression ends, so its raw
    // pointer stays valid for the comparison. The final false makes the order of attributes count
    // too.
    EXPECT_TRUE (withoutUpdateTimes (loaded->buildGraphXml())->isEquivalentTo (withoutUpdateTimes (graph->buildGraphXml()).get(), false));
}

TEST (PluginHosting, SystemPluginsInAVendorsSubfolderReloadFromASavedEffect)
{
    const juce::File lsp ("/usr/lib/vst/lsp-plugins/mb-compressor-stereo.so");
    if (! lsp.existsAsFile())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (scripts/deps.sh)";

    RackEnvironment env;
    juce::OwnedArray<juce::PluginDescription> found;
    // The description comes from the plug-in file itself, with its full path. This plug-in is used
    // where it is installed and not copied to the environment's folder, so saving and loading must
    // keep that absolute path, vendor subfolder included.
    juce::VSTPluginFormat().findAllTypesForFile (found, lsp.getFullPathName());
    ASSERT_EQ (found.size(), 1);

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (*stereoChainXml (*found[0]));
    ASSERT_TRUE (graph->getMissingPlugins().isEmpty()) << graph->getMissingPlugins().joinIntoString (", ");
    ASSERT_EQ (nodeIds (graph->getGraph()), (std::vector<juce::uint32> { 1, 2, 3 }));

    const auto file = env.folder.file ("effect/lsp.efx");
    ASSERT_TRUE (graph->saveDocument (file).wasOk());
    auto loaded = env.makeGraph();
    ASSERT_TRUE (loaded->loadFrom (file, false, false).wasOk());
    EXPECT_TRUE (loaded->getMissingPlugins().isEmpty()) << loaded->getMissingPlugins().joinIntoString (", ");
    ASSERT_EQ (nodeIds (loaded->getGraph()), (std::vector<juce::uint32> { 1, 2, 3 }));
    EXPECT_EQ (describe (*loaded->getGraph().getNodeForId (NodeID (2))).fileOrIdentifier, lsp.getFullPathName());
    EXPECT_EQ (loaded->getGraph().getConnections().size(), 4u);
}

TEST (PluginHosting, WrappersDriveTheOutsidePlugins)
{
    RackEnvironment env;
    installOutsidePlugins (env.folder);
    loadOutsideProcessors (env.formats);

    auto* a = OutsideProcessors::denoiserA();
    auto* b = OutsideProcessors::denoiserB();
    auto* changer = OutsideProcessors::voiceChanger();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    ASSERT_NE (changer, nullptr);
    // Two instances must exist, not one shared: below, parameter 7 of b is set to 0.5 while the
    // left channel through a is still expected at full gain.
    EXPECT_NE (a, b);
    for (auto* instance : { a, b })
    {
        EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (instance, 6, -1.0f), 1.0f);
        EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (instance, 7, -1.0f), 1.0f);
    }

    // Left channel through "Zuvtone降噪A", right through "Zuvtone降噪B" then "另类变声".
    InternalPluginFormat internal;
    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1));
    root.addChildElement (filterXml (PurifyFilter1::getPluginDescription(), 2));
    root.addChildElement (filterXml (PurifyFilter2::getPluginDescription(), 3));
    root.addChildElement (filterXml (ManipulatorFilter::getPluginDescription(), 4));
    root.addChildElement (filterXml (internal.audioOutDesc, 5));
    root.addChildElement (connectionXml (1, 0, 2, 0));
    root.addChildElement (connectionXml (1, 1, 3, 0));
    root.addChildElement (connectionXml (2, 0, 5, 0));
    root.addChildElement (connectionXml (3, 0, 4, 1));
    root.addChildElement (connectionXml (4, 1, 5, 1));

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (root);
    ASSERT_EQ (graph->getGraph().getNumNodes(), 5);

    OutsideProcessors::setParameter (*b, 7, 0.5f);
    OutsideProcessors::setParameter (*changer, 7, 0.25f);

    const auto input = testSignal (4800);
    const auto output = processThrough (graph->getGraph(), input);
    for (int i = 0; i < input.getNumSamples(); i += 7)
    {
        const auto left = input.getSample (0, i), right = input.getSample (1, i);
        ASSERT_NEAR (output.getSample (0, i), testPluginOutput (left, 1.0f, 1.0f), 1.0e-6f) << i;
        // For a right sample of 0.4 the first stage gives 0.4 * 0.5 = 0.2 and the second, with its
        // gate open at threshold 0, 0.2 * 0.25 = 0.05. A sample of 0.06 is under the first gate's
        // 0.1 and ends as 0.
        ASSERT_NEAR (output.getSample (1, i), testPluginOutput (testPluginOutput (right, 1.0f, 0.5f), 0.0f, 0.25f), 1.0e-6f) << i;
    }

    // The outside plug-ins' state travels in the effect file.
    const auto file = env.folder.file ("effect/denoise.efx");
    ASSERT_TRUE (graph->saveDocument (file).wasOk());
    // The live values are moved away from the saved ones first. Otherwise 0.5 and 0.25 would still
    // be there after the load, and the test would pass without the file restoring anything.
    OutsideProcessors::setParameter (*b, 7, 0.9f);
    OutsideProcessors::setParameter (*changer, 7, 0.1f);

    auto loaded = env.makeGraph();
    // The old graph goes before the load, so its wrapper nodes are gone when the new ones take up
    // the shared instances. Those outlive it: b and changer are still read afterwards.
    graph.reset();
    ASSERT_TRUE (loaded->loadDocument (file).wasOk());
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (b, 7, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (changer, 7, -1.0f), 0.25f);
}

TEST (PluginHosting, PlayerRunsTheGraphLikeTheEngineDoes)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    testPluginFile().copyFileTo (env.folder.file ("vst/Gain.so"));

    InternalPluginFormat internal;
    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1));
    root.addChildElement (filterXml (vstDescription ("Gain.so"), 2));
    root.addChildElement (filterXml (internal.audioOutDesc, 3));
    for (int ch = 0; ch < 2; ++ch)
    {
        root.addChildElement (connectionXml (1, ch, 2, ch));
        root.addChildElement (connectionXml (2, ch, 3, ch));
    }
    graph->restoreGraphFromXml (root);
    auto* gain = instanceOf (*graph, NodeID (2));
    ASSERT_NE (gain, nullptr);
    OutsideProcessors::setParameter (*gain, 7, 0.5f);

    FilterGraphPlayer player (*graph, false);
    TestDevice device;
    player.audioDeviceAboutToStart (&device);

    const auto mic = testSignal (512);
    juce::AudioBuffer<float> out (2, 512);
    const auto runBlock = [&]
    {
        out.clear();
        player.audioDeviceIOCallbackWithContext (mic.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                 512, {});
    };

    runBlock();
    EXPECT_NEAR (out.getSample (0, 100), 0.5f * mic.getSample (0, 100), 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 200), 0.5f * mic.getSample (1, 200), 1.0e-6f);

    // Loading another effect while blocks keep coming: the next block runs the new chain.
    ASSERT_TRUE (graph->loadBuiltInEffect());
    // Load and blocks run on this one thread, so the new chain is swapped in between two
    // callbacks. The very next block must match the microphone within 1e-6, with no silent or
    // half-gain block in between.
    runBlock();
    EXPECT_LT (maxDifference (out, mic), 1.0e-6f);

    // Ends the player's use of the device while both still exist. The locals are destroyed in
    // reverse order, so the device goes before the player, and the player before the graph it
    // drives.
    player.audioDeviceStopped();
}

