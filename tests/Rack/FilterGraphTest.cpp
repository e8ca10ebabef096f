// The effect graph as a document: restoring (VST paths, uid collisions,
// skipped nodes, illegal connections), node properties, the changed flag and
// the pause of change listening, recent files and the built-in effect.

#include "RackTestHelpers.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/ReverbFilter.h"
#include "Rack/SkippedNodeBridge.h"
#include "App/AtomicWrite.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    using NodeID = juce::AudioProcessorGraph::NodeID;

    // One wire as four plain numbers, so that a test can list the wires it expects as literals. A
    // std::vector of these compares element by element, in order.
    struct Connection
    {
        juce::uint32 src; int srcChannel; juce::uint32 dst; int dstChannel;
        // EXPECT_EQ on two vectors needs this operator. All four numbers take part, so a wire that
        // reaches the right node on the wrong channel counts as a difference.
        bool operator== (const Connection& o) const
        {
            return src == o.src && srcChannel == o.srcChannel && dst == o.dst && dstChannel == o.dstChannel;
        }
    };

    // Keeps the order in which the graph hands out its connections. Expected lists are compared
    // without sorting, so they have to be written in that order: by source node and channel first,
    // then by destination.
    std::vector<Connection> connectionsOf (const juce::AudioProcessorGraph& graph)
    {
        std::vector<Connection> result;
        for (auto& c : graph.getConnections())
            result.push_back ({ c.source.nodeID.uid, c.source.channelIndex, c.destination.nodeID.uid, c.destination.channelIndex });
        return result;
    }

    // The assertion makes this a void function and leaves only the helper when it fails, not the
    // calling test. A caller notices a missing file when its own load fails.
    void writeEffect (const juce::File& file, const juce::XmlElement& root)
    {
        ASSERT_TRUE (writeFileAtomically (file, EffectFileFormat::encode (root)));
    }
}

// Each case restores a document with a single VST node, uid 7. The node count tells whether a
// module was loaded, and the description of the loaded node tells from which file.
TEST (FilterGraph, StoredVstPathsResolveByFileNameToVstThenTheSystemFolders)
{
    RackEnvironment env;
    testPluginFile().copyFileTo (env.folder.file ("vst/Echo.so"));
    testPluginFile().copyFileTo (env.folder.file ("vst/Both.so"));
    // Both.so beside it can be loaded, so the result shows which name was tried: a fallback from
    // Both.dll to Both.so would give one node, where the case expects none.
    testPluginFile().copyFileTo (env.folder.file ("vst/Both.dll"));   // not a Linux module: loading it fails

    // expectedFile is relative to the temporary program folder, or absolute when it starts with a
    // slash. A null pointer means that no node may come out of the restore.
    struct Case { const char* stored; const char* expectedFile; };
    const Case cases[] = {
        { "D:\\some\\where\\Echo.dll",          "vst/Echo.so" },    // Windows effect, Linux module
        { "/home/someone/plugins/Echo.so",      "vst/Echo.so" },    // other machine's folder
        { "Echo.so",                            "vst/Echo.so" },
        { "C:\\VstPlugins\\Both.dll",           nullptr },          // vst/Both.dll exists and wins
        // Not in our folder: found by name where this machine installs VST 2 modules.
        { "C:\\Plugins\\DragonflyRoomReverb-vst.so", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so" },
        { "..\\..\\..\\usr\\lib\\vst\\ZamComp-vst.so", "/usr/lib/vst/ZamComp-vst.so" },
        { "/usr/lib/vst/NotInstalledAnywhere.so", nullptr },
        { "D:\\plugins\\..",                    nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        juce::XmlElement root ("FILTERGRAPH");
        root.addChildElement (filterXml (vstDescription (c.stored), 7));

        // A fresh graph for each path, so that a node from the case before cannot be counted in
        // this one.
        auto graph = env.makeGraph();
        graph->restoreGraphFromXml (root);

        const juce::String name (c.expectedFile != nullptr ? c.expectedFile : "");
        const auto expected = name.startsWith ("/") ? juce::File (name) : env.folder.file (name);
        // Only cases with an absolute path can be skipped here. The null cases have an empty name
        // and the vst/ cases a relative one, so both go on to the checks whatever is installed.
        if (name.startsWith ("/") && ! expected.existsAsFile())
            continue;   // that Debian plug-in is not installed here

        if (c.expectedFile == nullptr)
        {
            EXPECT_EQ (graph->getGraph().getNumNodes(), 0);
            continue;
        }

        // Has to stop the test on failure, because the next line dereferences node 0. It also
        // shows that the stored uid is kept.
        ASSERT_EQ (nodeIds (graph->getGraph()), std::vector<juce::uint32> { 7 });
        EXPECT_EQ (describe (*graph->getGraph().getNode (0)).fileOrIdentifier, expected.getFullPathName());
    }
}

// Seven connections are stored and five remain. The two that touch skipped node 9 become one, and
// the one from channel 7 is dropped: 7 - 2 + 1 - 1 = 5.
TEST (FilterGraph, RestoreKeepsUidsDropsCollisionsSkippedNodesAndIllegalConnections)
{
    RackEnvironment env;
    InternalPluginFormat internal;

    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1, 0.5, 0.05));
    // The node that comes first in the document keeps the uid. The name check on node 1 below
    // would find this processor instead if the later one replaced it.
    root.addChildElement (filterXml (PurifyFilter1::getPluginDescription(), 1));        // uid taken: discarded
    root.addChildElement (filterXml (ReverbFilter::getPluginDescription(), 5, 0.25, 0.5));
    root.addChildElement (filterXml (vstDescription ("C:\\vst\\Missing.dll"), 9));      // cannot load: skipped
    root.addChildElement (filterXml (internal.audioOutDesc, 3, 0.5, 0.95));
    root.addChildElement (connectionXml (1, 0, 5, 0));
    root.addChildElement (connectionXml (1, 1, 5, 1));
    root.addChildElement (connectionXml (5, 0, 3, 0));
    root.addChildElement (connectionXml (1, 0, 9, 0));    // to the skipped node ...
    root.addChildElement (connectionXml (9, 0, 3, 1));    // ... and on: wired through as 1:0 -> 3:1
    // The reverb is stereo, with channels 0 and 1 only. Dropping this wire must not affect the
    // valid one after it, which goes to the same input.
    root.addChildElement (connectionXml (5, 7, 3, 1));    // no such channel
    root.addChildElement (connectionXml (5, 1, 3, 1));

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (root);
    auto& g = graph->getGraph();

    EXPECT_EQ (nodeIds (g), (std::vector<juce::uint32> { 1, 3, 5 }));
    EXPECT_EQ (g.getNodeForId (NodeID (1))->getProcessor()->getName(), juce::String::fromUTF8 ("麦克风声音"));
    EXPECT_EQ (g.getNodeForId (NodeID (5))->getProcessor()->getName(), "Reverb");
    EXPECT_EQ (graph->getFilterPosition (NodeID (5)), juce::Point<double> (0.25, 0.5));

    // Input 1 of node 3 has two sources, the wire bridged past node 9 and the reverb's right
    // channel. Both stay, since an input of the graph mixes what arrives at it.
    const std::vector<Connection> expected { { 1, 0, 3, 1 }, { 1, 0, 5, 0 }, { 1, 1, 5, 1 }, { 5, 0, 3, 0 }, { 5, 1, 3, 1 } };
    EXPECT_EQ (connectionsOf (g), expected);

    // And what was restored is what is written back.
    const auto written = graph->buildGraphXml();
    // Three FILTER and five connection elements. The discarded duplicate and skipped node 9 are
    // not written, while the bridged wire 1:0 -> 3:1 is now stored as an ordinary connection.
    EXPECT_EQ (written->getNumChildElements(), 3 + 5);
    auto again = env.makeGraph();
    again->restoreGraphFromXml (*written);
    EXPECT_EQ (nodeIds (again->getGraph()), nodeIds (g));
    EXPECT_EQ (connectionsOf (again->getGraph()), expected);
}

// First checks the bridging on plain lists of wires, without a graph, then through a whole restore
// with sound running through it.
TEST (FilterGraph, PluginsThisMachineLacksAreWiredThrough)
{
    using SkippedNodeBridge::Wire;
    // A wire reads source uid, source channel, destination uid, destination channel. The cases
    // show the channel rule: what enters a skipped node on channel n leaves on channel n. In "mono
    // in, stereo out" nothing enters on channel 1, so output 1 takes channel 0 and 1:0 reaches
    // both 3:0 and 3:1. Channel 4096 is juce's index for MIDI.
    struct Case
    {
        const char* what;
        std::vector<Wire> stored;
        // A set of uids, empty when every plug-in loaded. Wires between nodes outside it come
        // through as they were stored.
        std::set<juce::uint32> skipped;
        std::vector<Wire> expected;
    };
    // Nodes 1 (input) and 3 (output) exist; 7, 8 and 9 are skipped.
    const Case cases[] = {
        { "nothing skipped", { { 1, 0, 3, 0 } }, {}, { { 1, 0, 3, 0 } } },
        { "stereo through one", { { 1, 0, 9, 0 }, { 1, 1, 9, 1 }, { 9, 0, 3, 0 }, { 9, 1, 3, 1 } }, { 9 },
          { { 1, 0, 3, 0 }, { 1, 1, 3, 1 } } },
        { "two in a row", { { 1, 0, 8, 0 }, { 8, 0, 9, 0 }, { 9, 0, 3, 0 } }, { 8, 9 }, { { 1, 0, 3, 0 } } },
        { "mono in, stereo out", { { 1, 0, 9, 0 }, { 9, 0, 3, 0 }, { 9, 1, 3, 1 } }, { 9 },
          { { 1, 0, 3, 0 }, { 1, 0, 3, 1 } } },
        { "a dead end", { { 1, 0, 9, 0 } }, { 9 }, {} },
        { "fed by nothing", { { 9, 0, 3, 0 } }, { 9 }, {} },
        { "two sources meet", { { 1, 0, 9, 0 }, { 1, 1, 9, 0 }, { 9, 0, 3, 0 } }, { 9 }, { { 1, 0, 3, 0 }, { 1, 1, 3, 0 } } },
        { "MIDI passes as MIDI", { { 1, 4096, 9, 4096 }, { 9, 4096, 3, 4096 } }, { 9 }, { { 1, 4096, 3, 4096 } } },
        { "a loop of skipped nodes ends", { { 7, 0, 8, 0 }, { 8, 0, 7, 0 }, { 8, 0, 3, 0 } }, { 7, 8 }, {} },
    };
    // The order of the resulting wires counts too, because vectors are compared.
    for (auto& c : cases)
        EXPECT_EQ (SkippedNodeBridge::bridge (c.stored, c.skipped), c.expected) << c.what;

    // And the voice comes out of an effect whose only plug-in is missing.
    RackEnvironment env;
    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (*stereoChainXml (vstDescription ("/usr/lib/vst/some-vendor/NotHere.so", "NotHere")));
    // The list holds the plug-in's name from its stored description, not the path that could not
    // be loaded.
    EXPECT_EQ (graph->getMissingPlugins(), juce::StringArray { "NotHere" });
    const auto input = testSignal (4096);
    // The limit is 120 dB below full scale, so a changed level, a swapped channel or a delay in
    // the bridged path would fail here.
    EXPECT_LT (maxDifference (processThrough (graph->getGraph(), input), input), 1.0e-6f);
}

TEST (FilterGraph, LayoutAndWindowPropertiesAreStored)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    auto node = graph->getGraph().addNode (std::make_unique<ReverbFilter> (ReverbFilter::getPluginDescription()),
                                           NodeID (4));
    node->properties.set ("x", 0.1);
    node->properties.set ("y", 0.9);
    // A stored 0 and a missing property are different things: the attribute must appear in the
    // file with the value 0. The Normal window type gets no property here, and so no attribute
    // below.
    node->properties.set (getOpenProp (PluginWindowType::generic), 0);    // present although 0
    node->properties.set (getLastXProp (PluginWindowType::generic), 120);
    node->properties.set (getLastYProp (PluginWindowType::generic), 80);

    const auto xml = graph->buildGraphXml();
    auto* filter = xml->getChildByName ("FILTER");
    ASSERT_NE (filter, nullptr);
    EXPECT_EQ (filter->getIntAttribute ("uid"), 4);
    EXPECT_EQ (filter->getStringAttribute ("x"), "0.1");
    EXPECT_EQ (filter->getStringAttribute ("uiopen_Generic"), "0");
    EXPECT_EQ (filter->getStringAttribute ("uiLastX_Generic"), "120");
    EXPECT_FALSE (filter->hasAttribute ("uiopen_Normal"));
    EXPECT_FALSE (filter->hasAttribute ("uiLastX_Normal"));

    auto* plugin = filter->getChildByName ("PLUGIN");
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getStringAttribute ("name"), "Reverb");
    EXPECT_EQ (plugin->getStringAttribute ("format"), "Internal");
    // juce writes a memory block as its byte count, a dot and the encoded bytes. "0." is therefore
    // a state of no bytes, and the element is present even so.
    EXPECT_EQ (filter->getChildByName ("STATE")->getAllSubText(), "0.");

    auto* layout = filter->getChildByName ("LAYOUT");
    ASSERT_NE (layout, nullptr);
    auto* inBus = layout->getChildByName ("INPUTS")->getChildByName ("BUS");
    EXPECT_EQ (inBus->getIntAttribute ("index"), 0);
    EXPECT_EQ (inBus->getStringAttribute ("layout"), "L R");

    // Loading copies the window properties but opens no window for a 0 flag.
    auto loaded = env.makeGraph();
    loaded->restoreGraphFromXml (*xml);
    auto restored = loaded->getGraph().getNodeForId (NodeID (4));
    ASSERT_NE (restored, nullptr);
    // The cast gives a number whether the property came back from the XML as an integer or as
    // text.
    EXPECT_EQ ((int) restored->properties[getLastXProp (PluginWindowType::generic)], 120);
    EXPECT_TRUE (restored->properties.contains (getOpenProp (PluginWindowType::generic)));
    EXPECT_EQ (loaded->getNumOpenPluginWindows(), 0);
}

TEST (FilterGraph, PositionsAndNames)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    auto node = graph->getGraph().addNode (std::make_unique<ReverbFilter> (ReverbFilter::getPluginDescription()));

    // Positions are fractions of the editor area and each coordinate is limited to 0..1 on its
    // own: -0.5 becomes 0 and 1.5 becomes 1.
    graph->setFilterPosition (node->nodeID, { -0.5, 1.5 });
    EXPECT_EQ (graph->getFilterPosition (node->nodeID), juce::Point<double> (0.0, 1.0));
    graph->setFilterPosition (node->nodeID, { 0.3, 0.7 });
    EXPECT_EQ (graph->getFilterPosition (node->nodeID), juce::Point<double> (0.3, 0.7));
    // An unknown uid gives the origin, so the result alone does not tell whether the node exists.
    EXPECT_EQ (graph->getFilterPosition (NodeID (999)), juce::Point<double>());

    // The processor is called "Reverb", so the search ignores case. A name that no node has gives
    // a null pointer.
    EXPECT_EQ (graph->findFilterByName ("reverb"), node);
    EXPECT_EQ (graph->findFilterByName ("Sine Wave Synth"), nullptr);
}

TEST (FilterGraph, ChangedFlagAndChangeListeningAroundARebuild)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    // Change messages arrive through the message loop, so the flag means something only after the
    // loop has run.
    pumpMessages (50);
    EXPECT_FALSE (graph->hasChangedSinceSaved()) << "a new document starts unchanged once the reset settles";

    const auto file = env.folder.file ("effect/a.efx");
    InternalPluginFormat internal;
    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1));
    root.addChildElement (filterXml (internal.audioOutDesc, 2));
    root.addChildElement (connectionXml (1, 0, 2, 0));
    writeEffect (file, root);

    ASSERT_TRUE (graph->loadFrom (file, false, false).wasOk());
    EXPECT_EQ (graph->getFile(), file);
    EXPECT_EQ (graph->getGraph().getNumNodes(), 2);

    // The rebuild's change messages are not listened to; afterwards listening resumes.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! graph->hasChangedSinceSaved(); }));
    // Runs the loop a little longer after the flag has cleared. A late message from the rebuild
    // would set it again, and the next check would see it.
    pumpMessages (50);
    EXPECT_FALSE (graph->hasChangedSinceSaved());

    // Joins the second channels, since the file already holds 1:0 -> 2:0. Adding an existing
    // connection would change nothing and send no message.
    graph->getGraph().addConnection ({ { NodeID (1), 1 }, { NodeID (2), 1 } });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return graph->hasChangedSinceSaved(); }));
    EXPECT_EQ (graph->getDocumentTitle(), "a");

    // Nodes, file and title are reset by the time the call returns, but the changed flag clears
    // only once the message loop has run.
    graph->resetDocument();
    EXPECT_EQ (graph->getGraph().getNumNodes(), 0);
    EXPECT_EQ (graph->getFile(), juce::File());
    EXPECT_EQ (graph->getDocumentTitle(), "Unnamed");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! graph->hasChangedSinceSaved(); }));
}

TEST (FilterGraph, BlankEffectGetsInputAndOutputAsynchronously)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    graph->createBlankEffect();
    // The nodes are added from the message loop after createBlankEffect returns, so looking them
    // up right away could find nothing.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph->getGraph().getNumNodes() == 2; }));

    auto in = graph->findFilterByName (juce::String::fromUTF8 ("麦克风声音"));
    auto out = graph->findFilterByName (juce::String::fromUTF8 ("输出到播放或录音"));
    ASSERT_NE (in, nullptr);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (graph->getFilterPosition (in->nodeID), juce::Point<double> (0.5, 0.05));
    EXPECT_EQ (graph->getFilterPosition (out->nodeID), juce::Point<double> (0.5, 0.95));
    // Input and output are left unconnected, and unlike a reset document this one counts as
    // changed.
    EXPECT_TRUE (graph->getGraph().getConnections().empty());
    EXPECT_TRUE (graph->hasChangedSinceSaved());
}

TEST (FilterGraph, RecentFilesAreKeptInTheUserSettings)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    const auto first = env.folder.file ("effect/one.efx");
    const auto second = env.folder.file ("effect/two.efx");
    ASSERT_TRUE (graph->saveDocument (first).wasOk());
    ASSERT_TRUE (graph->saveDocument (second).wasOk());

    ASSERT_TRUE (graph->loadFrom (first, false, false).wasOk());
    ASSERT_TRUE (graph->loadFrom (second, false, false).wasOk());

    EXPECT_EQ (graph->getLastDocumentOpened(), second);
    // Read back from the settings into a new list, so the check covers what was stored, not what
    // the graph holds in memory. The newest file is at index 0, which puts the first one at index
    // 1.
    juce::RecentlyOpenedFilesList list;
    list.restoreFromString (env.settings->getValue ("recentFilterGraphFiles"));
    EXPECT_EQ (list.getNumFiles(), 2);
    EXPECT_EQ (list.getFile (1), first);
}

TEST (FilterGraph, BuiltInEffectIsTheCheckedInDocument)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    ASSERT_TRUE (graph->loadBuiltInEffect());

    const auto source = juce::XmlDocument::parse (juce::File (ZUV_DEFAULT_EFFECT_XML));
    ASSERT_NE (source, nullptr);
    const auto rebuilt = graph->buildGraphXml();
    // With false the order of attributes has to match as well. A change to what buildGraphXml
    // writes, or to its order, needs the checked-in document updated; on failure the rebuilt text
    // is printed for comparison.
    EXPECT_TRUE (rebuilt->isEquivalentTo (source.get(), false))
        << EffectFileFormat::toDocumentText (*rebuilt);

    // Made of built-in processors only, it always loads; without the outside
    // de-noise plug-in the voice passes unchanged.
    EXPECT_GE (graph->getGraph().getNumNodes(), 3);
    const auto input = testSignal (4800);
    EXPECT_LT (maxDifference (processThrough (graph->getGraph(), input), input), 1.0e-6f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! graph->hasChangedSinceSaved(); }));
}
