/*
 * Ties the outside denoiserA instance to a mono wrapper, giving it a description and an editor.
 */
#include "Rack/PurifyFilter1.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/UI/DenoiseEditorA.h"

PurifyFilter1::PurifyFilter1 (const juce::PluginDescription& description)
    : OutsidePluginWrapper (description, juce::AudioChannelSet::mono())
{
}

juce::PluginDescription PurifyFilter1::getPluginDescription()
{
    // fromUTF8 is needed because juce::String's plain char constructor takes ASCII only.
    return makeInternalDescription (juce::String::fromUTF8 ("Zuvtone降噪A"), false, false,
                                    juce::AudioChannelSet::mono());
}

juce::AudioPluginInstance* PurifyFilter1::getOutsideInstance() const
{
    return OutsideProcessors::denoiserA();
}

juce::AudioProcessorEditor* PurifyFilter1::createEditor()
{
    return new DenoiseEditorA (*this);
}
