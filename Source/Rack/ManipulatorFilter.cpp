/*
 * Presents the shared voice-changer instance as a stereo effect node, with the inherited wrapper
 * code doing the audio and state forwarding.
 */
#include "Rack/ManipulatorFilter.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/OutsideProcessors.h"

ManipulatorFilter::ManipulatorFilter (const juce::PluginDescription& description)
    : OutsidePluginWrapper (description, juce::AudioChannelSet::stereo())
{
}

juce::PluginDescription ManipulatorFilter::getPluginDescription()
{
    return makeInternalDescription (juce::String::fromUTF8 ("另类变声"), false, false,
                                    juce::AudioChannelSet::stereo());
}

juce::AudioPluginInstance* ManipulatorFilter::getOutsideInstance() const
{
    // Looked up on each call and not cached, so an existing wrapper sees the instance disappear or
    // change after a release or reload.
    return OutsideProcessors::voiceChanger();
}

juce::AudioProcessorEditor* ManipulatorFilter::createEditor()
{
    // One editor per instance: a second window on the same plug-in gets none.
    if (auto* instance = getOutsideInstance())
        if (instance->getActiveEditor() == nullptr)
            return instance->createEditorIfNeeded();
    return nullptr;
}
