/*
 * Keeps the download list and shows it as a grid, with cell i standing for item i. rebuild makes
 * the cells but gives them no bounds, so layout has to follow it before they can be seen;
 * setProgress then updates item and cell in place.
 */
#include "Downloads/UI/DownCellList.h"
#include "App/ProgramFolder.h"

namespace
{
    constexpr int pitchX = 145, pitchY = 60, cellWidth = 140, cellHeight = 50;

    juce::Image picture (const char* name)
    {
        return juce::ImageCache::getFromFile (getProgramFile (juce::String ("images/") + name));
    }
}

DownCellList::DownCellList()
{
    images.sound = picture ("down-sound-icon.png");
    images.effect = picture ("down-effect-icon.png");
    images.success = picture ("success-icon.png");
    images.fail = picture ("fail-icon.png");
}

void DownCellList::rebuild()
{
    const juce::ScopedLock sl (lock);
    cells.clear();
    for (const auto& item : items)
    {
        auto* cell = cells.add (new DownCell (images));
        cell->setItem (item);
        cell->onRetry = [this] (const juce::String& id) { if (onRetry) onRetry (id); };
        cell->onCancel = [this] (const juce::String& id) { if (onCancel) onCancel (id); };
        addAndMakeVisible (cell);
    }
}

int DownCellList::columnsFor (int contentWidth)
{
    return juce::jmax (1, contentWidth / pitchX);
}

void DownCellList::layout (int contentWidth)
{
    const int columns = columnsFor (contentWidth);
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setBounds ((i % columns) * pitchX, (i / columns) * pitchY, cellWidth, cellHeight);

    // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows and a height of 180, and an empty
    // list gives 0.
    const int rows = (cells.size() + columns - 1) / columns;
    setSize (contentWidth, rows * pitchY);
}

void DownCellList::setProgress (const juce::String& id, juce::int64 received, juce::int64 total)
{
    const juce::ScopedLock sl (lock);
    for (int i = 0; i < items.size(); ++i)
    {
        auto& item = items.getReference (i);
        if (item.id != id || item.status != DownloadItem::downloading)
            continue;
        // The item is updated along with its cell, so that a rebuild caused by another download
        // keeps the progress shown.
        item.received = received;
        item.total = total;
        if (auto* cell = cells[i])
            cell->setProgress (received, total);
    }
}
