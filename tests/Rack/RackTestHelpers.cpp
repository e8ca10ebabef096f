/*
 * Makes what the rack tests need: a private program folder with formats and settings, stereo
 * signals, and effect documents as XML. A document is built bottom-up: filterXml and connectionXml
 * make elements, and stereoChainXml puts them under one root, where a connection finds its filters
 * by uid. RackEnvironment owns the format manager and settings that makeGraph passes on, so
 * declare it before the graph and let it outlive it. nodeIds, describe and maxDifference read the
 * results back for comparison.
 */
#include "RackTestHelpers.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/RackFormats.h"

juce::File testPluginFile()
{
    return juce::File (ZUV_TEST_PLUGIN);
}

void installOutsidePlugins (const TempProgramFolder& folder)
{
    testPluginFile().copyFileTo (folder.file ("comps/" + OutsideProcessors::denoiserFileName()));
    testPluginFile().copyFileTo (folder.file ("comps/" + OutsideProcessors::voiceChangerFileName()));
}

RackEnvironment::RackEnvironment()
{
    addRackFormats (formats);

    juce::PropertiesFile::Options options;
    options.applicationName = "zuvtonic2022";
    options.filenameSuffix = "settings";
    // The explicit file decides where settings are stored, so the name and suffix in the options
    // do not lead to the user's own settings. As a member declared after the folder, settings is
    // destroyed first and can still save into it.
    settings = std::make_unique<juce::PropertiesFile> (folder.file ("test.settings"), options);
}

RackEnvironment::~RackEnvironment()
{
    // Runs before the members are destroyed, so the format manager and the folder still exist
    // while the outside instances go.
    OutsideProcessors::releaseOutsideProcessors();
}

std::unique_ptr<FilterGraph> RackEnvironment::makeGraph()
{
    auto graph = std::make_unique<FilterGraph> (formats);
    // The pointer does not transfer ownership; the environment keeps the settings.
    graph->setUserSettings (settings.get());
    return graph;
}

juce::AudioBuffer<float> testSignal (int numSamples, float amplitude, double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // The channels carry different tones so that swapped or mixed channels show up in a
    // comparison.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) i / sampleRate;
        buffer.setSample (0, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t));
        buffer.setSample (1, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * t));
    }
    return buffer;
}

juce::AudioBuffer<float> processThrough (juce::AudioProcessorGraph& graph, const juce::AudioBuffer<float>& input)
{
    constexpr int blockSize = 512;
    graph.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    graph.prepareToPlay (48000.0, blockSize);

    // Works on a copy, so the caller can still compare the result with the untouched input.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto count = juce::jmin (blockSize, output.getNumSamples() - start);
        // Refers to the output's own memory, so the graph renders in place. The input needs at
        // least two channels. 1000 samples give blocks of 512 and 488.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, count);
        graph.processBlock (block, midi);
        midi.clear();
    }

    graph.releaseResources();
    return output;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Only the common channels and samples are compared, and empty buffers give 0, so check the
    // sizes separately.
    float result = 0.0f;
    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            result = juce::jmax (result, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return result;
}

juce::XmlElement* filterXml (const juce::PluginDescription& description, int uid, double x, double y)
{
    // The caller owns the raw element until a parent's addChildElement takes it over, as happens
    // to the description below.
    auto* e = new juce::XmlElement ("FILTER");
    e->setAttribute ("uid", uid);
    e->setAttribute ("x", x);
    e->setAttribute ("y", y);
    e->addChildElement (description.createXml().release());
    return e;
}

juce::XmlElement* connectionXml (int srcFilter, int srcChannel, int dstFilter, int dstChannel)
{
    auto* e = new juce::XmlElement ("CONNECTION");
    e->setAttribute ("srcFilter", srcFilter);
    e->setAttribute ("srcChannel", srcChannel);
    e->setAttribute ("dstFilter", dstFilter);
    e->setAttribute ("dstChannel", dstChannel);
    return e;
}

std::vector<juce::uint32> nodeIds (const juce::AudioProcessorGraph& graph)
{
    std::vector<juce::uint32> ids;
    for (auto* node : graph.getNodes())
        ids.push_back (node->nodeID.uid);
    return ids;
}

juce::PluginDescription describe (const juce::AudioProcessorGraph::Node& node)
{
    juce::PluginDescription d;
    // A processor that is not a plug-in instance, such as a test's own node, yields an empty
    // description.
    if (auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (node.getProcessor()))
        plugin->fillInPluginDescription (d);
    return d;
}

juce::PluginDescription vstDescription (const juce::String& file, const juce::String& name)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST";
    d.category = "Effect";
    d.fileOrIdentifier = file;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    return d;
}

std::unique_ptr<juce::XmlElement> stereoChainXml (const juce::PluginDescription& plugin)
{
    InternalPluginFormat internal;
    auto root = std::make_unique<juce::XmlElement> ("FILTERGRAPH");
    root->addChildElement (filterXml (internal.audioInDesc, 1));
    root->addChildElement (filterXml (plugin, 2));
    root->addChildElement (filterXml (internal.audioOutDesc, 3));
    for (int ch = 0; ch < 2; ++ch)
    {
        root->addChildElement (connectionXml (1, ch, 2, ch));
        root->addChildElement (connectionXml (2, ch, 3, ch));
    }
    return root;
}
