#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The rows of the plug-in list: the names of the scanned list's entries.
    It shows a copy taken by refresh(), so painting never reads the list while
    the scan thread changes it. Message thread. */
class SourceItemListboxContents_plugin_list : public juce::ListBoxModel
{
public:
    explicit SourceItemListboxContents_plugin_list (const juce::KnownPluginList* list) : knownList (list) { refresh(); }

    /** Takes a fresh copy of the list's names (no list: no rows). */
    void refresh();

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

    /** The 1-based row numbers joined by ", " ("2, 5"). */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

private:
    const juce::KnownPluginList* knownList;
    juce::StringArray names;
};
