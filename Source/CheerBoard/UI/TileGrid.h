#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The grid both sound grids use: tiles of 150 × 60 on a 155 × 65 pitch,
    as many columns as fit the viewport's visible width (at least one). */
namespace TileGrid
{
    constexpr int tileWidth = 150, tileHeight = 60, pitchX = 155, pitchY = 65;

    int columnsFor (int visibleWidth) noexcept;

    /** Places the tiles in order and sizes the grid to the viewport's width and
        the rows' height. The width is that of the viewport the grid sits in,
        else the grid's own. */
    void layout (juce::Component& grid, const juce::Array<juce::Component*>& tiles);
}
