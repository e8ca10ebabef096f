/*
 * Scrolls the preview grid and paints a hint behind it while the grid has no tiles.
 */
#include "CheerBoard/UI/KeyPreviewPanel.h"
#include "CheerBoard/UI/BoardHints.h"

KeyPreviewPanel::KeyPreviewPanel (juce::MessageListener* boardPage)
    : grid (boardPage)
{
    // False because the grid is a member, which the viewport must not delete.
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

void KeyPreviewPanel::resized()
{
    viewport.setBounds (getLocalBounds());
    // After the viewport's new bounds, which the layout depends on.
    grid.layoutTiles();
}

juce::String KeyPreviewPanel::getHint() const
{
    return grid.getTiles().isEmpty() ? BoardHints::noHotkeys() : juce::String();
}

void KeyPreviewPanel::paint (juce::Graphics& g)
{
    BoardHints::draw (g, getLocalBounds(), getHint());
}
