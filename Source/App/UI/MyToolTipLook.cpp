/*
 * Sizes, places and paints tooltips. Measuring and drawing share one text layout, so the box
 * worked out for a text fits what is later painted in it.
 */
#include "App/UI/MyToolTipLook.h"

juce::TextLayout MyToolTipLook::layoutTooltipText (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (12.0f), juce::Colours::black);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

void MyToolTipLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);

    layoutTooltipText (text).draw (g, { 0.0f, 0.0f, (float) width, (float) height - 2.0f });
}

juce::Rectangle<int> MyToolTipLook::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (text);
    // The extra 14 and 8 pixels are the margin around the centred text.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 8.0f);

    // The tip opens towards the middle of the area. With w 100 and the pointer at x 900 in an area
    // from 0 to 1000, it starts at 900 - 112 = 788.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}
