#pragma once

#include "App/UI/SliderDragTracker.h"

#include <juce_gui_basics/juce_gui_basics.h>

class EngineAssembly;
class DeviceSwitcher;

/** The engine settings on the settings page: buffer length and sample rate,
    the emergency restore of the system's audio devices, microphone boost and
    channel copy, voice purification, and the running engine's status.
    Stores its choices in the settings file, applies some to both engine
    managers and reports the rest to the engine page by messages. Message thread. */
class VSTSettingPanel : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Slider::Listener,
                        private juce::Timer
{
public:
    /** switcher: used for the start-up safety net and the emergency restore. */
    VSTSettingPanel (juce::MessageListener* owner, EngineAssembly* engine,
                     DeviceSwitcher& switcher);
    ~VSTSettingPanel() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Message 38: shows the running engine's state, or "----" five times. */
    void refreshStatus();
    /** Message 36: enables or disables the restore button. */
    void setRestoreEnabled (bool);
    /** Message 37: enables or disables the buffer and sample-rate choices. */
    void setFormatEnabled (bool);

    /** The five status values, in the order engine, rate, depth, input, output. */
    juce::StringArray getStatusTexts() const;

    juce::ComboBox& getBufferBox() noexcept       { return bufferBox; }
    juce::ComboBox& getSampleRateBox() noexcept   { return sampleRateBox; }
    juce::TextButton& getRestoreButton() noexcept { return restoreButton; }
    /** The bottom of the last group frame (the panel is taller than its frames). */
    int getFramesBottom() const noexcept { return pluginGroup.getBottom(); }
    juce::Slider& getBoostSlider() noexcept       { return boostSlider; }
    juce::Slider& getDepthSlider() noexcept       { return depthSlider; }
    juce::Slider& getThresholdSlider() noexcept   { return thresholdSlider; }
    juce::ToggleButton& getCopyLeftButton() noexcept  { return copyLeftToRight; }
    juce::ToggleButton& getCopyRightButton() noexcept { return copyRightToLeft; }
    juce::ToggleButton& getClearButton() noexcept { return clearButton; }
    juce::ToggleButton& getInProcessButton() noexcept { return inProcessButton; }

    /** The sample rates offered, by combo id (1-based). */
    static int sampleRateForId (int id);

private:
    void timerCallback() override { refreshStatus(); }
    void setupLabel (juce::Label&, const char* text);
    void setupSlider (juce::Slider&, double low, double high);
    void setBothSampleRates (int rate);
    bool engineHasOpenDevice() const;

    juce::MessageListener* ownerListener;
    EngineAssembly* engine;
    DeviceSwitcher& switcher;

    juce::GroupComponent bufferGroup, restoreGroup, boostGroup, copyGroup, clearGroup, statusGroup, pluginGroup;

    juce::Label bufferLabel, bufferNote, sampleRateLabel;
    juce::ComboBox bufferBox, sampleRateBox;

    juce::Label restoreExplanation;
    juce::TextButton restoreButton;

    juce::Label boostLabel;
    juce::Slider boostSlider;

    juce::ToggleButton copyLeftToRight, copyRightToLeft;

    juce::ToggleButton clearButton;
    juce::Label depthLabel, thresholdLabel;
    juce::Slider depthSlider, thresholdSlider;

    std::array<juce::Label, 5> statusNames, statusValues;

    juce::ToggleButton inProcessButton;   // third-party plug-ins in this process instead of host processes
    juce::Label inProcessNote;
    SliderDragTracker dragTracker;
};
