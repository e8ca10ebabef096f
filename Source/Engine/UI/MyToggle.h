#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small switch for the mix options: a rounded track with a knob, text to the right. */
class MyToggle : public juce::ToggleButton
{
public:
    explicit MyToggle (const juce::String& text);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};
