/*
 * Feeds a list box from a copied set of plug-in names and turns the selected rows into a drag
 * description. Rows index the copy, so after the known list changes, refresh() must run before the
 * box updates its content.
 */
#include "Rack/UI/SourceItemListboxContents_plugin_list.h"
#include "Rack/PluginDragDescription.h"

void SourceItemListboxContents_plugin_list::refresh()
{
    names.clear();
    if (knownList != nullptr)
        for (const auto& d : knownList->getTypes())
            names.add (d.name);
}

int SourceItemListboxContents_plugin_list::getNumRows()
{
    return names.size();
}

void SourceItemListboxContents_plugin_list::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (selected ? juce::Colour (0xffd3d3d3) : juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont ((float) height * 0.7f);
    g.drawText (names[row], 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

juce::var SourceItemListboxContents_plugin_list::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::Array<int> selected;
    // Indexing the set yields the selected row numbers themselves: rows 1 and 4 are passed on
    // zero-based.
    for (int i = 0; i < rows.size(); ++i)
        selected.add (rows[i]);
    return PluginDragDescription::format (selected);
}
