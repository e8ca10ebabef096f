#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The large engine on/off switch: a rounded track with a knob, its text to the right. */
class EngineToggle : public juce::ToggleButton
{
public:
    explicit EngineToggle (const juce::String& text);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isMouseOverSwitch() const noexcept { return mouseOver; }

private:
    bool mouseOver = false;
};
