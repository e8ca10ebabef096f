/*
 * Draws a large on/off switch over a plain toggle button, which keeps the state and handles the
 * clicks. The mouse callbacks set a hover flag and repaint, and paintButton turns that flag, the
 * toggle state and the enabled state into colours and a knob position.
 */
#include "Engine/UI/EngineToggle.h"

EngineToggle::EngineToggle (const juce::String& text)
    : juce::ToggleButton (text)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void EngineToggle::mouseEnter (const juce::MouseEvent& e)
{
    mouseOver = true;
    juce::ToggleButton::mouseEnter (e);
    repaint();
}

void EngineToggle::mouseExit (const juce::MouseEvent& e)
{
    mouseOver = false;
    juce::ToggleButton::mouseExit (e);
    repaint();
}

void EngineToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    // The factors multiply: 1.0 when hovered and enabled, 0.6 when idle, 0.6 * 0.5 = 0.3 when idle
    // and disabled.
    const float alpha = (mouseOver ? 1.0f : 0.6f) * (isEnabled() ? 1.0f : 0.5f);

    // Track 80 × 40, knob 35 across, at x 40 when on and x 5 when off.
    const juce::Rectangle<float> track (2.0f, 5.0f, 78.0f, 40.0f);
    g.setColour ((on ? juce::Colour (0xff2fb76c) : juce::Colour (0xffb9bec6)).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (track, 20.0f);

    g.setColour (juce::Colours::white);
    g.fillEllipse (on ? 42.0f : 7.0f, 8.5f, 33.0f, 33.0f);
    g.setColour ((on ? juce::Colour (0xff1e8f52) : juce::Colour (0xff8d939c)).withMultipliedAlpha (alpha));
    // The dot sits centred in the knob: (33 - 13) / 2 = 10, so 42 + 10 = 52 and 7 + 10 = 17.
    g.fillEllipse (on ? 52.0f : 17.0f, 18.5f, 13.0f, 13.0f);

    g.setColour (juce::Colour (0xff333333).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (getButtonText(), 85, 0, 95, 50, juce::Justification::centredLeft);
}
