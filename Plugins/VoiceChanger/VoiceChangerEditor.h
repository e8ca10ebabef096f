// ZuvVoiceChanger: the plug-in's own editor.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include "VoiceChangerProcessor.h"
#include "../Common/ChineseLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The voice changer's window: the program list ("预设:") and one slider per
    parameter with its Chinese label, tied to the parameters (a host or a
    program change moves the sliders; a slider move reaches the audio at the
    next block). Message thread. */
class VoiceChangerEditor final : public juce::AudioProcessorEditor,
                                 private juce::AudioProcessorParameter::Listener,
                                 private juce::AsyncUpdater
{
public:
    explicit VoiceChangerEditor (VoiceChangerProcessor&);
    ~VoiceChangerEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getProgramBox() noexcept { return programBox; }
    juce::Slider& getSlider (VoiceChangerProcessor::Parameter p) noexcept { return rows[(size_t) p].slider; }

private:
    struct Row
    {
        juce::Label label;
        juce::Slider slider;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

    void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    VoiceChangerProcessor& processor;
    ZuvPlugin::ChineseLookAndFeel lookAndFeel;
    juce::Label title, programLabel;
    juce::ComboBox programBox;
    std::array<Row, VoiceChangerProcessor::numParameters> rows;
};
