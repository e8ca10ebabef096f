#pragma once

#include "Rack/OutsidePluginWrapper.h"

/** Built-in voice changer "另类变声": forwards to the voice-changer instance;
    its editor is that plug-in's own (none when the plug-in is missing). */
class ManipulatorFilter final : public OutsidePluginWrapper
{
public:
    explicit ManipulatorFilter (const juce::PluginDescription& description);

    static juce::PluginDescription getPluginDescription();

    juce::AudioPluginInstance* getOutsideInstance() const override;

    /** The outside plug-in's own editor. Its processor is the outside
        instance, not this wrapper: whoever deletes it must first call
        editorBeingDeleted on this wrapper too (PluginWindow does). */
    juce::AudioProcessorEditor* createEditor() override;
};
