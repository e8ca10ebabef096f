#include "CheerBoard/UI/KeyPreviewPanel.h"
#include "CheerBoard/UI/BoardHints.h"

KeyPreviewPanel::KeyPreviewPanel (juce::MessageListener* boardPage)
    : grid (boardPage)
{
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

void KeyPreviewPanel::resized()
{
    viewport.setBounds (getLocalBounds());
    grid.layoutTiles();
}

juce::String KeyPreviewPanel::getHint() const
{
    return grid.getTiles().isEmpty() ? BoardHints::noHotkeys() : juce::String();
}

void KeyPreviewPanel::paint (juce::Graphics& g)
{
    // The empty grid has no height: the hint is drawn on the tab behind it.
    if (const auto hint = getHint(); hint.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff707070));
        g.setFont (14.0f);
        g.drawFittedText (hint, getLocalBounds().reduced (20, 30).withHeight (120), juce::Justification::centredTop, 5, 1.0f);
    }
}
