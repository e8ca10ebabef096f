#pragma once

#include "Rack/OutsidePluginWrapper.h"

/** Built-in mono de-noise "Zuvtone降噪A": forwards to de-noise instance A;
    its editor is DenoiseEditorA. */
class PurifyFilter1 final : public OutsidePluginWrapper
{
public:
    explicit PurifyFilter1 (const juce::PluginDescription& description);

    static juce::PluginDescription getPluginDescription();

    juce::AudioPluginInstance* getOutsideInstance() const override;
    juce::AudioProcessorEditor* createEditor() override;
};
