// The built-in processors: their descriptions (part of the file format), what
// the format offers and creates, the reverb and the synthesiser, and the
// wrappers of the outside plug-ins when those are missing.

#include "RackTestHelpers.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/ManipulatorFilter.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/PurifyFilter2.h"
#include "Rack/ReverbFilter.h"
#include "Rack/SineWaveSynth.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    using NodeID = juce::AudioProcessorGraph::NodeID;
}

TEST (InternalProcessors, DescriptionsAreStableAcrossBuilds)
{
    // One row for each processor, with the values that its description must have. The description
    // is held by value, so the row does not depend on the processor that supplied it.
    struct Case { juce::PluginDescription description; const char* name; const char* category; int ins, outs; bool instrument; };
    const Case cases[] = {
        { ReverbFilter::getPluginDescription(),      "Reverb",           "Effect", 2, 2, false },
        { SineWaveSynth::getPluginDescription(),     "Sine Wave Synth",  "Synth",  0, 2, true },
        { PurifyFilter1::getPluginDescription(),     "Zuvtone降噪A",     "Effect", 1, 1, false },
        { PurifyFilter2::getPluginDescription(),     "Zuvtone降噪B",     "Effect", 1, 1, false },
        { ManipulatorFilter::getPluginDescription(), "另类变声",          "Effect", 2, 2, false },
    };

    InternalPluginFormat format;
    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        SCOPED_TRACE (c.name);
        const auto& d = c.description;
        EXPECT_EQ (d.name, name);
        EXPECT_EQ (d.descriptiveName, name);
        EXPECT_EQ (d.pluginFormatName, "Internal");
        EXPECT_EQ (d.category, c.category);
        EXPECT_EQ (d.version, "1.0.0");
        EXPECT_EQ (d.fileOrIdentifier, name + ":");
        // The unique id follows from the name alone. Renaming a processor therefore changes its id
        // and its identifier as well, and stored effects that use it would no longer match.
        EXPECT_EQ (d.uniqueId, name.hashCode());
        EXPECT_EQ (d.numInputChannels, c.ins);
        EXPECT_EQ (d.numOutputChannels, c.outs);
        EXPECT_EQ (d.isInstrument, c.instrument);

        // The instance describes itself the same way and has the buses to match.
        auto instance = format.createInternalInstance (name);
        ASSERT_NE (instance, nullptr);
        juce::PluginDescription own;
        instance->fillInPluginDescription (own);
        // isDuplicateOf looks at the identifier and the id only. The XML comparison after it
        // covers the other stored fields, such as category, version and channel counts.
        EXPECT_TRUE (own.isDuplicateOf (d));
        EXPECT_EQ (own.createXml()->toString(), d.createXml()->toString());
        EXPECT_EQ (instance->getName(), name);
        // Compares the real buses of the instance with the table, as a description could state
        // channel counts that the processor does not have.
        EXPECT_EQ (instance->getTotalNumInputChannels(), c.ins);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), c.outs);
    }

    // A generator without MIDI is a "Generator".
    EXPECT_EQ (makeInternalDescription ("Noise:abc", true, false, juce::AudioChannelSet::stereo()).category, "Generator");
    // An identifier that already holds text after the colon is kept whole, whereas the processors
    // above have nothing after theirs.
    EXPECT_EQ (makeInternalDescription ("Noise:abc", true, false, juce::AudioChannelSet::stereo()).fileOrIdentifier, "Noise:abc");
}

TEST (InternalProcessors, FormatOffersAndCreates)
{
    InternalPluginFormat format;
    EXPECT_EQ (format.getName(), "Internal");

    EXPECT_EQ (format.audioInDesc.name, juce::String::fromUTF8 ("麦克风声音"));
    EXPECT_EQ (format.audioOutDesc.name, juce::String::fromUTF8 ("输出到播放或录音"));
    EXPECT_EQ (format.midiInDesc.name, "Midi Input");
    EXPECT_EQ (format.audioInDesc.category, "I/O devices");
    // The input and output descriptions say "1.0" while the effects above say "1.0.0". Both are
    // written into effects, so the two forms must not be made alike.
    EXPECT_EQ (format.audioInDesc.version, "1.0");
    EXPECT_EQ (format.audioInDesc.uniqueId, format.audioInDesc.name.hashCode());

    juce::OwnedArray<juce::PluginDescription> offered;
    format.listOfferedTypes (offered);
    juce::StringArray names;
    for (auto* d : offered)
        names.add (d->name);
    // Joining the names checks their order along with their presence, as this is the order in
    // which they are offered.
    EXPECT_EQ (names.joinIntoString ("|"),
               juce::String::fromUTF8 ("麦克风声音|输出到播放或录音|Zuvtone降噪A|Zuvtone降噪B|另类变声"));

    // The MIDI input, the reverb and the synthesiser are missing from the offered list but can
    // still be created by name, so an effect that contains them loads.
    for (auto name : { "Midi Input", "Reverb", "Sine Wave Synth" })
        EXPECT_NE (format.createInternalInstance (name), nullptr) << name;
    // The name has to match exactly, including case: "Reverb" is created and "reverb" is not. The
    // search for nodes by name in the graph is more lenient.
    for (auto name : { "reverb", "Midi Output", "", "Unknown" })
        EXPECT_EQ (format.createInternalInstance (name), nullptr) << name;

    // Through a format manager, an unknown name reports the format's error.
    RackEnvironment env;
    juce::PluginDescription bogus = ReverbFilter::getPluginDescription();
    // Only the name is changed, while the identifier and the id are still those of the reverb. The
    // failure shows that the format goes by the name.
    bogus.name = "Chorus";
    juce::String error;
    EXPECT_EQ (env.formats.createPluginInstance (bogus, 48000.0, 512, error), nullptr);
    EXPECT_EQ (error, "Invalid internal filter name");
}

TEST (InternalProcessors, EffectWithReverbAndSynthLoadsAndSounds)
{
    RackEnvironment env;
    InternalPluginFormat internal;

    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1));
    root.addChildElement (filterXml (ReverbFilter::getPluginDescription(), 2));
    // The synthesiser is loaded but connected to nothing, so it adds nothing to the output
    // compared below. It is played on its own at the end.
    root.addChildElement (filterXml (SineWaveSynth::getPluginDescription(), 3));
    root.addChildElement (filterXml (internal.audioOutDesc, 4));
    root.addChildElement (connectionXml (1, 0, 2, 0));
    root.addChildElement (connectionXml (1, 1, 2, 1));
    root.addChildElement (connectionXml (2, 0, 4, 0));
    root.addChildElement (connectionXml (2, 1, 4, 1));

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (root);
    ASSERT_EQ (nodeIds (graph->getGraph()), (std::vector<juce::uint32> { 1, 2, 3, 4 }));

    // The reverb changes the voice and leaves a tail after it.
    auto input = testSignal (48000);
    // Silences the second half of the input. What is heard from sample 30000 on, 6000 samples
    // after the voice has stopped, can then come only from the reverb.
    input.clear (24000, 24000);
    const auto output = processThrough (graph->getGraph(), input);
    EXPECT_GT (maxDifference (output, input), 0.05f);
    EXPECT_GT (output.getMagnitude (30000, 4000), 0.001f);

    // The synthesiser plays a note: 0.15 × velocity × 0.8 peak.
    auto* synth = graph->getGraph().getNodeForId (NodeID (3))->getProcessor();
    // The synthesiser is taken out of the graph's processing and driven by hand, so it is prepared
    // again for the rate and block size used here.
    synth->prepareToPlay (48000.0, 4800);
    juce::AudioBuffer<float> sound (2, 4800);
    juce::MidiBuffer midi;
    // Note 69 is A at 440 Hz, and 4800 samples at 48 kHz are a tenth of a second. That makes 44
    // full periods, enough to reach the peak of 0.15 × 1.0 × 0.8 = 0.12.
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    synth->processBlock (sound, midi);
    EXPECT_NEAR (sound.getMagnitude (0, 0, 4800), 0.15f * 0.8f, 0.002f);
}

TEST (InternalProcessors, WrappersWithoutOutsidePluginsPassAudioUnchanged)
{
    RackEnvironment env;
    // Loading from an empty folder is not an error: it leaves the three processors null, which is
    // the state the wrappers have to cope with in the rest of the test.
    loadOutsideProcessors (env.formats);   // "comps" is empty
    EXPECT_EQ (OutsideProcessors::denoiserA(), nullptr);
    EXPECT_EQ (OutsideProcessors::denoiserB(), nullptr);
    EXPECT_EQ (OutsideProcessors::voiceChanger(), nullptr);

    auto graph = env.makeGraph();
    graph->createBlankEffect();
    graph->addPlugin (PurifyFilter1::getPluginDescription(), { 0.3, 0.5 });
    graph->addPlugin (ManipulatorFilter::getPluginDescription(), { 0.7, 0.5 });
    // The blank effect's two nodes and the two plug-ins all arrive through the message loop, so
    // the names can be looked up only once four nodes are there.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph->getGraph().getNumNodes() == 4; }));

    auto& g = graph->getGraph();
    const auto in = graph->findFilterByName (juce::String::fromUTF8 ("麦克风声音"))->nodeID;
    const auto out = graph->findFilterByName (juce::String::fromUTF8 ("输出到播放或录音"))->nodeID;
    const auto purify = graph->findFilterByName (juce::String::fromUTF8 ("Zuvtone降噪A"));
    const auto changer = graph->findFilterByName (juce::String::fromUTF8 ("另类变声"));
    ASSERT_NE (purify, nullptr);
    ASSERT_NE (changer, nullptr);
    // The de-noise wrapper has a single channel, which is why just the left side is led through
    // it. The right side goes from the input straight to the voice changer.
    EXPECT_EQ (purify->getProcessor()->getTotalNumInputChannels(), 1);

    EXPECT_TRUE (g.addConnection ({ { in, 0 }, { purify->nodeID, 0 } }));
    EXPECT_TRUE (g.addConnection ({ { purify->nodeID, 0 }, { changer->nodeID, 0 } }));
    EXPECT_TRUE (g.addConnection ({ { in, 1 }, { changer->nodeID, 1 } }));
    EXPECT_TRUE (g.addConnection ({ { changer->nodeID, 0 }, { out, 0 } }));
    EXPECT_TRUE (g.addConnection ({ { changer->nodeID, 1 }, { out, 1 } }));

    const auto input = testSignal (4800);
    // Checks both paths at once: the left side has passed two wrappers and the right side one, and
    // neither may change the samples beyond rounding.
    EXPECT_LT (maxDifference (processThrough (g, input), input), 1.0e-6f);

    // They still save (an empty state) and load back.
    const auto file = env.folder.file ("effect/wrappers.efx");
    ASSERT_TRUE (graph->saveDocument (file).wasOk());
    auto loaded = env.makeGraph();
    ASSERT_TRUE (loaded->loadDocument (file).wasOk());
    EXPECT_EQ (nodeIds (loaded->getGraph()), nodeIds (g));
    // Five connections were made and five come back, so each wrapper kept its channel counts
    // across saving and loading.
    EXPECT_EQ (loaded->getGraph().getConnections().size(), 5u);

    EXPECT_TRUE (changer->getProcessor()->hasEditor());
    // hasEditor answers true even though no editor can be made without the outside plug-in. Code
    // that opens a window has to test the result of createEditor for null.
    EXPECT_EQ (changer->getProcessor()->createEditor(), nullptr);
}
