/*
 * Paints a compact switch over a plain toggle button, which keeps the state and handles the
 * clicks.
 */
#include "Engine/UI/MyToggle.h"

MyToggle::MyToggle (const juce::String& text)
    : juce::ToggleButton (text)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MyToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();

    // Track 40 × 18, knob at x 25 when on and x 5 when off.
    g.setColour (on ? juce::Colour (0xff2fb76c) : juce::Colour (highlighted ? 0xffa6acb5 : 0xffc3c8cf));
    g.fillRoundedRectangle (2.0f, 1.0f, 40.0f, 18.0f, 9.0f);
    g.setColour (juce::Colours::white);
    // The knob keeps 3 pixels from either end of the track: 5 - 2 when off, 42 - (25 + 14) when
    // on.
    g.fillEllipse (on ? 25.0f : 5.0f, 3.0f, 14.0f, 14.0f);

    g.setColour (juce::Colour (0xff333333).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.setFont (juce::Font (14.0f));
    g.drawText (getButtonText(), 48, 0, 95, 20, juce::Justification::centredLeft);
}
