#pragma once

#include "Downloads/UI/DownCell.h"

/** The grid of download cells, newest first: 140 × 50 cells on a 145 × 60
    pitch, as many columns as the view's width holds (at least one). Holds the
    download list under its own lock; rebuilt whenever the list changes.
    Message thread. */
class DownCellList : public juce::Component
{
public:
    DownCellList();

    /** Deletes every cell and makes one per list entry, in list order. */
    void rebuild();

    /** Places the cells for a content width and sizes the list to hold them. */
    void layout (int contentWidth);

    /** The number of columns for a content width. */
    static int columnsFor (int contentWidth);

    juce::CriticalSection& getLock() noexcept       { return lock; }
    juce::Array<DownloadItem>& getItems() noexcept  { return items; }
    const juce::OwnedArray<DownCell>& getCells() const noexcept { return cells; }

    /** Set by the panel: a cell's "重试" and "取消". */
    std::function<void (const juce::String& id)> onRetry, onCancel;

    /** Shows a running download's progress in its cell (no rebuild). */
    void setProgress (const juce::String& id, juce::int64 received, juce::int64 total);

private:
    juce::CriticalSection lock;
    DownCell::Images images;
    juce::Array<DownloadItem> items;
    juce::OwnedArray<DownCell> cells;
};
