#pragma once

#include "App/UI/ZuvLookAndFeel.h"

/** The look of a sound tile's buttons: flat on the tile's own colour, lit
    white when the mouse is over them, the play button's text left-aligned
    after a small play mark, drawn in code. Shared by every tile. */
class SoundTileLook : public ZuvLookAndFeel
{
public:
    SoundTileLook();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;

    /** Marks the button that plays the clip (gets the play mark). */
    static void markAsPlayButton (juce::Button&);

    /** Draws the play button with a stop mark (its clip plays) or the play mark. */
    static void setShowsStop (juce::Button&, bool);
};
