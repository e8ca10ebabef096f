/*
 * Paints a sound tile's buttons from two flags kept in each button's own property set. The static
 * setters write the flags and drawButtonText reads them back while painting, so the look object
 * holds no state for a single tile. A button without the play flag gets plain centred text,
 * whatever its stop flag says.
 */
#include "CheerBoard/UI/SoundTileLook.h"

namespace
{
    const juce::Identifier playButtonProperty ("zuvPlayButton");
    const juce::Identifier showsStopProperty ("zuvShowsStop");

    bool isPlayButton (const juce::Button& b)
    {
        return (bool) b.getProperties().getWithDefault (playButtonProperty, false);
    }
}

SoundTileLook::SoundTileLook()
{
    setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    setColour (juce::Label::textColourId, juce::Colour (0xff333333));
}

void SoundTileLook::markAsPlayButton (juce::Button& b)
{
    b.getProperties().set (playButtonProperty, true);
}

void SoundTileLook::setShowsStop (juce::Button& b, bool stop)
{
    // Changing a property does not redraw a component, so the repaint below is what makes the new
    // mark appear.
    b.getProperties().set (showsStopProperty, stop);
    b.repaint();
}

void SoundTileLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool isMouseOverButton, bool isButtonDown)
{
    if (! (isMouseOverButton || isButtonDown))
        return;

    // A press outranks hovering: 0.6 alpha while the button is down, 0.35 when the mouse is merely
    // over it.
    g.setColour (juce::Colours::white.withAlpha (isButtonDown ? 0.6f : 0.35f));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat().reduced (1.0f), 4.0f);
}

void SoundTileLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    if (! isPlayButton (button))
    {
        g.setFont (juce::Font (14.0f));
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    // A play mark (or a stop square while the clip plays) at the left, the clip's name beside it.
    auto area = button.getLocalBounds().reduced (6, 0);
    // removeFromLeft also shrinks area, so the name can never run under the mark. In a button 100
    // wide, the strip spans x 6 to 18, the mark 7.5 to 16.5, and the text starts at 22 after the
    // gap below.
    const auto mark = area.removeFromLeft (12).toFloat().withSizeKeepingCentre (9.0f, 11.0f);
    if ((bool) button.getProperties().getWithDefault (showsStopProperty, false))
    {
        g.setColour (juce::Colour (0xffc0392b));
        g.fillRect (mark.withSizeKeepingCentre (9.0f, 9.0f));
        // The name is drawn with the current colour, so the red of the stop square has to be
        // replaced first.
        g.setColour (button.findColour (juce::TextButton::textColourOffId));
    }
    else
    {
        juce::Path triangle;
        triangle.addTriangle (mark.getX(), mark.getY(), mark.getX(), mark.getBottom(), mark.getRight(), mark.getCentreY());
        g.fillPath (triangle);
    }

    area.removeFromLeft (4);
    g.setFont (juce::Font (14.0f));
    // A long name may wrap to two lines and be squeezed to 80 % of its width before it is cut
    // short.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centredLeft, 2, 0.8f);
}
