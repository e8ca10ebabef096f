/*
 * Builds the descriptions of the built-in processors and turns a name back into a new instance.
 * The constructor captures the descriptions of three graph nodes; name lookup compares against
 * those first and then against each built-in class's own description. A host request arrives at
 * createPluginInstance, which passes on the name alone and reports through the callback. The names
 * must therefore stay distinct, since the first match wins.
 */
#include "Rack/InternalPluginFormat.h"
#include "Rack/MyGraphIOProcessor.h"
#include "Rack/ReverbFilter.h"
#include "Rack/SineWaveSynth.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/PurifyFilter2.h"
#include "Rack/ManipulatorFilter.h"

#ifndef ZUV_INTERNAL_VENDOR
 #define ZUV_INTERNAL_VENDOR "Zuvtone"
#endif

juce::PluginDescription makeInternalDescription (const juce::String& identifier, bool registerAsGenerator,
                                                 bool acceptsMidi, const juce::AudioChannelSet& channelSet)
{
    const auto name = identifier.upToFirstOccurrenceOf (":", false, false);
    // Without a colon this is empty, so the identifier "Reverb" is stored as "Reverb:".
    const auto rest = identifier.fromFirstOccurrenceOf (":", false, false);

    juce::PluginDescription d;
    d.name = name;
    d.descriptiveName = name;
    d.pluginFormatName = InternalPluginFormat::getFormatName();
    d.category = registerAsGenerator ? (acceptsMidi ? "Synth" : "Generator") : "Effect";
    d.manufacturerName = juce::String::fromUTF8 (ZUV_INTERNAL_VENDOR);
    d.version = "1.0.0";
    d.fileOrIdentifier = name + ":" + rest;
    // The hash covers the name only: two states of one processor share a uid, while renaming the
    // processor changes it.
    d.uniqueId = d.deprecatedUid = name.hashCode();
    // MIDI counts only for generators; an effect built with acceptsMidi true is still described as
    // no instrument.
    d.isInstrument = acceptsMidi && registerAsGenerator;
    d.numInputChannels = registerAsGenerator ? 0 : channelSet.size();
    d.numOutputChannels = channelSet.size();
    return d;
}

InternalPluginFormat::InternalPluginFormat()
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    // Each temporary node lives just long enough to fill in its description, whose name
    // createInternalInstance later compares.
    MyGraphIOProcessor (IO::audioInputNode).fillInPluginDescription (audioInDesc);
    MyGraphIOProcessor (IO::audioOutputNode).fillInPluginDescription (audioOutDesc);
    MyGraphIOProcessor (IO::midiInputNode).fillInPluginDescription (midiInDesc);
}

std::unique_ptr<juce::AudioPluginInstance> InternalPluginFormat::createInternalInstance (const juce::String& name)
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    if (name == audioOutDesc.name)   return std::make_unique<MyGraphIOProcessor> (IO::audioOutputNode);
    if (name == audioInDesc.name)    return std::make_unique<MyGraphIOProcessor> (IO::audioInputNode);
    if (name == midiInDesc.name)     return std::make_unique<MyGraphIOProcessor> (IO::midiInputNode);

    if (name == SineWaveSynth::getPluginDescription().name)     return std::make_unique<SineWaveSynth> (SineWaveSynth::getPluginDescription());
    if (name == ReverbFilter::getPluginDescription().name)      return std::make_unique<ReverbFilter> (ReverbFilter::getPluginDescription());
    if (name == PurifyFilter1::getPluginDescription().name)     return std::make_unique<PurifyFilter1> (PurifyFilter1::getPluginDescription());
    if (name == PurifyFilter2::getPluginDescription().name)     return std::make_unique<PurifyFilter2> (PurifyFilter2::getPluginDescription());
    if (name == ManipulatorFilter::getPluginDescription().name) return std::make_unique<ManipulatorFilter> (ManipulatorFilter::getPluginDescription());

    return {};
}

void InternalPluginFormat::createPluginInstance (const juce::PluginDescription& description, double, int,
                                                 PluginCreationCallback callback)
{
    // The state part of the identifier plays no role here: the instance is built from its class's
    // own description, and the sample rate and block size are ignored.
    auto instance = createInternalInstance (description.name);
    // The error is worked out before the move, because the pointer is null afterwards. An unknown
    // name gives the callback a null instance and this text.
    const auto error = instance == nullptr ? juce::String ("Invalid internal filter name") : juce::String();
    callback (std::move (instance), error);
}

void InternalPluginFormat::listOfferedTypes (juce::OwnedArray<juce::PluginDescription>& results)
{
    // The array owns its elements and deletes them, so it is given heap copies and not the members
    // themselves.
    results.add (new juce::PluginDescription (audioInDesc));
    results.add (new juce::PluginDescription (audioOutDesc));
    results.add (new juce::PluginDescription (PurifyFilter1::getPluginDescription()));
    results.add (new juce::PluginDescription (PurifyFilter2::getPluginDescription()));
    results.add (new juce::PluginDescription (ManipulatorFilter::getPluginDescription()));
}
