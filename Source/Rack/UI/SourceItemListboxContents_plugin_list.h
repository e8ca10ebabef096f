#pragma once

#include "Rack/PluginListView.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The rows of the plug-in list: the built-in processors and the scanned
    list's entries as PluginListView orders and filters them, each with its
    name, its format and maker, and its full description as a tooltip. It
    shows a copy taken by refresh(), so painting never reads the list while
    the scan thread changes it. Message thread. */
class SourceItemListboxContents_plugin_list : public juce::ListBoxModel
{
public:
    explicit SourceItemListboxContents_plugin_list (const juce::KnownPluginList* list,
                                                    juce::Array<juce::PluginDescription> builtIns = {})
        : knownList (list), builtInTypes (std::move (builtIns)) { refresh(); }

    /** Takes a fresh copy of the list (no list: only the built-ins). */
    void refresh();

    /** What the rows show: a search text and whether instruments and
        MIDI-only plug-ins are listed. */
    void setFilter (const juce::String& search, bool showInstruments);

    /** Names a built-in as already in the effect (drawn greyed, not dropped twice). */
    void setBuiltInsInUse (std::function<bool (const juce::PluginDescription&)> isInUse) { inUse = std::move (isInUse); }

    const std::vector<PluginListView::Row>& getRows() const noexcept { return rows; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::String getTooltipForRow (int row) override;

    /** The dragged entries: scanned-list numbers and built-ins (PluginDragDescription.h). */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

private:
    void rebuild();

    const juce::KnownPluginList* knownList;
    juce::Array<juce::PluginDescription> builtInTypes;
    juce::Array<juce::PluginDescription> scanned;
    juce::String search;
    bool showInstruments = false;
    std::vector<PluginListView::Row> rows;
    std::function<bool (const juce::PluginDescription&)> inUse;
};
