/*
 * Ties the outside denoiserB instance to a mono wrapper, giving it a description and an editor.
 */
#include "Rack/PurifyFilter2.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/UI/DenoiseEditorB.h"

PurifyFilter2::PurifyFilter2 (const juce::PluginDescription& description)
    : OutsidePluginWrapper (description, juce::AudioChannelSet::mono())
{
}

juce::PluginDescription PurifyFilter2::getPluginDescription()
{
    // fromUTF8 is needed because juce::String's plain char constructor takes ASCII only.
    return makeInternalDescription (juce::String::fromUTF8 ("Zuvtone降噪B"), false, false,
                                    juce::AudioChannelSet::mono());
}

juce::AudioPluginInstance* PurifyFilter2::getOutsideInstance() const
{
    return OutsideProcessors::denoiserB();
}

juce::AudioProcessorEditor* PurifyFilter2::createEditor()
{
    return new DenoiseEditorB (*this);
}
