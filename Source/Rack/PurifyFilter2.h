#pragma once

#include "Rack/OutsidePluginWrapper.h"

/** Built-in mono de-noise "Zuvtone降噪B": forwards to de-noise instance B;
    its editor is DenoiseEditorB. */
class PurifyFilter2 final : public OutsidePluginWrapper
{
public:
    explicit PurifyFilter2 (const juce::PluginDescription& description);

    static juce::PluginDescription getPluginDescription();

    juce::AudioPluginInstance* getOutsideInstance() const override;
    juce::AudioProcessorEditor* createEditor() override;
};
