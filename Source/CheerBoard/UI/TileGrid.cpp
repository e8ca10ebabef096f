/*
 * Fills a grid with tiles row by row and sets its height from the number of rows.
 */
#include "CheerBoard/UI/TileGrid.h"

namespace TileGrid
{
    int columnsFor (int visibleWidth) noexcept
    {
        // The minimum of 1 also keeps layout() from dividing by zero in a narrow viewport.
        return juce::jmax (1, visibleWidth / pitchX);
    }

    void layout (juce::Component& grid, const juce::Array<juce::Component*>& tiles)
    {
        auto* viewport = grid.findParentComponentOfClass<juce::Viewport>();
        const auto width = viewport != nullptr ? viewport->getMaximumVisibleWidth() : grid.getWidth();
        const auto columns = columnsFor (width);

        for (int i = 0; i < tiles.size(); ++i)
            tiles[i]->setBounds ((i % columns) * pitchX, (i / columns) * pitchY, tileWidth, tileHeight);

        // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and no tiles give 0.
        const auto rows = (tiles.size() + columns - 1) / columns;
        grid.setSize (width, rows * pitchY);
    }
}
