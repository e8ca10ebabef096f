#pragma once

#include "CheerBoard/HotkeyTable.h"
#include "CheerBoard/UI/PreviewSoundKeyBtn.h"

/** The hotkey preview grid: a tile for every entry of its own hotkey table
    whose sound file exists, in the table's order. Play requests go on to the
    board page; a hotkey change is saved, announced to the page (47, so the
    local grid reloads) and the grid rebuilt. Message thread. */
class PreviewEnumPanel : public juce::Component,
                         public juce::MessageListener
{
public:
    explicit PreviewEnumPanel (juce::MessageListener* boardPage);

    /** Reloads the table from the file and rebuilds the tiles. */
    void rebuild();

    void layoutTiles();
    /** Gives the tile of the playing clip (empty: none) its stop state. */
    void showPlaying (const juce::String& playingClip);
    void handleMessage (const juce::Message&) override;

    const juce::OwnedArray<PreviewSoundKeyBtn>& getTiles() const noexcept { return tiles; }

private:
    void changed();

    juce::MessageListener* const boardPage;
    HotkeyTable table;
    juce::OwnedArray<PreviewSoundKeyBtn> tiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewEnumPanel)
};
