/*
 * Puts the preview grid in a vertically scrolling viewport that does not own it, and lays out the
 * tiles again on resize.
 */
#include "CheerBoard/UI/KeyPreviewPanel.h"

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
