#pragma once

#include "App/UI/ZuvLookAndFeel.h"

/** The look of the main window's tooltips: black text on a white rounded box. */
class MyToolTipLook : public ZuvLookAndFeel
{
public:
    MyToolTipLook() = default;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

private:
    static juce::TextLayout layoutTooltipText (const juce::String& text);
};
