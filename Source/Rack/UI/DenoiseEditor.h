#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

/** The editor of the built-in de-noise wrappers: two sliders (0..100) for
    parameters 6 ("阈值:") and 7 ("强度:") of one outside de-noise instance,
    and a note. The sliders start at 100 × the instance's values (100 when the
    instance is missing); moving one sets the parameter to value / 100.
    DenoiseEditorA and DenoiseEditorB differ only in the instance. Message thread. */
class DenoiseEditor : public juce::AudioProcessorEditor,
                      private juce::Slider::Listener
{
public:
    DenoiseEditor (juce::AudioProcessor& owner, std::function<juce::AudioPluginInstance*()> instance);
    ~DenoiseEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider& getThresholdSlider() noexcept     { return thresholdSlider; }
    juce::Slider& getStrengthSlider() noexcept      { return strengthSlider; }

    static constexpr int thresholdParameter = 6;
    static constexpr int strengthParameter = 7;

private:
    void sliderValueChanged (juce::Slider*) override;

    std::function<juce::AudioPluginInstance*()> instance;

    juce::Label thresholdLabel, strengthLabel;
    juce::Slider thresholdSlider, strengthSlider;
    juce::Label noteLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DenoiseEditor)
};
