/*
 * Splits a plug-in description into the name, state, flags and buses of a built-in processor, and
 * can build an equivalent description back from them. Zero input channels is what marks a
 * generator.
 */
#include "Rack/InternalPlugin.h"
#include "Rack/InternalPluginFormat.h"

juce::AudioProcessor::BusesProperties InternalPlugin::busesFor (bool generator, const juce::AudioChannelSet& set)
{
    if (generator)
        return BusesProperties().withOutput ("Output", set, true);

    return BusesProperties().withInput ("Input", set, true).withOutput ("Output", set, true);
}

// The identifier splits at its first colon: "Reverb:a:b" gives the name "Reverb" and the state
// "a:b"; without a colon the state is empty.
InternalPlugin::InternalPlugin (const juce::PluginDescription& description, juce::AudioChannelSet set)
    : AudioPluginInstance (busesFor (description.numInputChannels == 0, set)),
      name (description.fileOrIdentifier.upToFirstOccurrenceOf (":", false, false)),
      state (description.fileOrIdentifier.fromFirstOccurrenceOf (":", false, false)),
      isGenerator (description.numInputChannels == 0),
      hasMidi (description.isInstrument),
      channelSet (set)
{
}

bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.getMainOutputChannelSet() != channelSet)
        return false;

    // A generator has no input bus, so only its output is compared.
    return isGenerator || layout.getMainInputChannelSet() == channelSet;
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    description = makeInternalDescription (name + ":" + state, isGenerator, hasMidi, channelSet);
}
