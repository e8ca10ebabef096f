// ZuvVoiceChanger: the plug-in's own editor.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#include "VoiceChangerEditor.h"

namespace
{
    // Slider rows start at y = 90 and repeat every 36 pixels: 30 high with a gap of 6.
    constexpr int width = 380, rowHeight = 30, top = 90;
    // Indexed by VoiceChangerProcessor::Parameter, so the order must follow that enum.
    const char* const labels[] = { "音调:", "共振峰:", "干湿:", "机器人:", "音量:" };
}

VoiceChangerEditor::VoiceChangerEditor (VoiceChangerProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);

    title.setText (juce::String::fromUTF8 ("另类变声"), juce::dontSendNotification);
    title.setFont (juce::Font (20.0f, juce::Font::bold));
    addAndMakeVisible (title);

    programLabel.setText (juce::String::fromUTF8 ("预设:"), juce::dontSendNotification);
    addAndMakeVisible (programLabel);

    // A ComboBox keeps ID 0 for "nothing selected", so program i gets ID i + 1 and onChange takes
    // the 1 off again.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        programBox.addItem (processor.getProgramName (i), i + 1);
    // Selected silently: a notification would reach onChange and load the program over values
    // already set by hand.
    programBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    programBox.onChange = [this]
    {
        if (programBox.getSelectedId() > 0)
            processor.setCurrentProgram (programBox.getSelectedId() - 1);
    };
    addAndMakeVisible (programBox);

    for (int i = 0; i < VoiceChangerProcessor::numParameters; ++i)
    {
        auto& row = rows[(size_t) i];
        auto& parameter = processor.getParameter ((VoiceChangerProcessor::Parameter) i);
        row.label.setText (juce::String::fromUTF8 (labels[i]), juce::dontSendNotification);
        row.label.setJustificationType (juce::Justification::centredRight);
        row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 24);
        // Links slider and parameter both ways. Row declares it after the slider, so it is
        // destroyed first, while the slider still exists.
        row.attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, row.slider);
        row.slider.setNumDecimalPlacesToDisplay (i == VoiceChangerProcessor::pitchIndex || i == VoiceChangerProcessor::formantIndex ? 1 : 0);
        row.slider.setTextValueSuffix (" " + parameter.getLabel());
        // A parameter can change on a thread other than the message thread, so the callback only
        // triggers handleAsyncUpdate.
        parameter.addListener (this);
        addAndMakeVisible (row.label);
        addAndMakeVisible (row.slider);
    }

    // Five rows give 90 + 5 * 36 + 10 = 280 pixels. setSize also calls resized(), which places the
    // controls.
    setSize (width, top + VoiceChangerProcessor::numParameters * (rowHeight + 6) + 10);
}

VoiceChangerEditor::~VoiceChangerEditor()
{
    // The parameters belong to the processor, which outlives this window, so they must not keep a
    // pointer to it.
    for (int i = 0; i < VoiceChangerProcessor::numParameters; ++i)
        processor.getParameter ((VoiceChangerProcessor::Parameter) i).removeListener (this);
    // lookAndFeel is a member and dies before the Component base, which must have let go of it by
    // then.
    setLookAndFeel (nullptr);
}

// Runs on the message thread, once for a burst of parameter changes. A slider move leaves the
// program number alone, so the list keeps showing the last program chosen.
void VoiceChangerEditor::handleAsyncUpdate()
{
    // A program chosen by the host shows in the list.
    programBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
}

void VoiceChangerEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void VoiceChangerEditor::resized()
{
    title.setBounds (10, 8, width - 20, 30);
    programLabel.setBounds (10, 48, 70, 28);
    programBox.setBounds (90, 48, width - 100, 28);

    for (int i = 0; i < VoiceChangerProcessor::numParameters; ++i)
    {
        auto& row = rows[(size_t) i];
        const auto y = top + i * (rowHeight + 6);
        row.label.setBounds (10, y, 70, rowHeight);
        row.slider.setBounds (90, y, width - 100, rowHeight);
    }
}
