#pragma once

#include "Rack/FilterGraph.h"
#include "support/TempProgramFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The project's VST 2 test plug-in: out = (|in| < p6 / 10 ? 0 : in) * p7. */
juce::File testPluginFile();

/** Copies the test plug-in into the program folder's "comps" under the names
    of the outside de-noise and voice-changer plug-ins (it replaces ours there). */
void installOutsidePlugins (const TempProgramFolder& folder);

/** A program folder, a format manager with the rack's formats and a settings
    file of its own, for one test. The outside instances are released at the end. */
struct RackEnvironment
{
    RackEnvironment();
    ~RackEnvironment();

    std::unique_ptr<FilterGraph> makeGraph();

    TempProgramFolder folder;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** A stereo test signal: a 440 Hz sine of the given amplitude on the left, a
    330 Hz one on the right. */
juce::AudioBuffer<float> testSignal (int numSamples, float amplitude = 0.5f, double sampleRate = 48000.0);

/** Prepares the graph at 48 kHz and runs the signal through it in blocks of
    512; returns the output. */
juce::AudioBuffer<float> processThrough (juce::AudioProcessorGraph& graph, const juce::AudioBuffer<float>& input);

/** The largest absolute sample difference of two buffers of the same shape. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** An effect document with one "FILTER" for the description, a uid and a place. */
juce::XmlElement* filterXml (const juce::PluginDescription& description, int uid, double x = 0.5, double y = 0.5);

/** An effect document's "CONNECTION". */
juce::XmlElement* connectionXml (int srcFilter, int srcChannel, int dstFilter, int dstChannel);

/** An effect document of one stereo chain: the graph's input (uid 1), the
    plug-in (uid 2), the graph's output (uid 3), both channels wired through. */
std::unique_ptr<juce::XmlElement> stereoChainXml (const juce::PluginDescription& plugin);

/** The node IDs of the graph, in order. */
std::vector<juce::uint32> nodeIds (const juce::AudioProcessorGraph& graph);

/** The description of a node's plug-in. */
juce::PluginDescription describe (const juce::AudioProcessorGraph::Node& node);

/** A VST 2 description for a file (what the plug-in list would store). */
juce::PluginDescription vstDescription (const juce::String& file, const juce::String& name = "Plug");
