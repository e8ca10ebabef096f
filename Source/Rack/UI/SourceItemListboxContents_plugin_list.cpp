/*
 * Turns the built-in processors and a copy of the scanned list into list box rows. refresh()
 * renews the copy and setFilter() stores the search text and the instrument switch; both end in
 * rebuild(), which fills rows, and painting, tooltips and drags read from there. Nothing here
 * tells the list box that the rows changed, so the caller has to follow up with updateContent()
 * and a repaint.
 */
#include "Rack/UI/SourceItemListboxContents_plugin_list.h"
#include "Rack/PluginDragDescription.h"
#include "Rack/RackTexts.h"

void SourceItemListboxContents_plugin_list::refresh()
{
    scanned = knownList != nullptr ? knownList->getTypes() : juce::Array<juce::PluginDescription>();
    rebuild();
}

void SourceItemListboxContents_plugin_list::setFilter (const juce::String& newSearch, bool instruments)
{
    search = newSearch;
    showInstruments = instruments;
    rebuild();
}

void SourceItemListboxContents_plugin_list::rebuild()
{
    rows = PluginListView::build (builtInTypes, scanned, search, showInstruments);
}

int SourceItemListboxContents_plugin_list::getNumRows()
{
    return (int) rows.size();
}

void SourceItemListboxContents_plugin_list::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for row numbers past the last entry when it paints its empty space.
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    const auto& r = rows[(size_t) row];
    // Only built-ins can count as in use, and with no callback set none do.
    const bool used = r.group == PluginListView::Group::builtIn && inUse != nullptr && inUse (r.description);

    g.fillAll (selected ? juce::Colour (0xffd3d3d3) : juce::Colours::white);
    if (r.group == PluginListView::Group::builtIn)
    {
        g.setColour (juce::Colour (0xff228b22));
        g.fillRect (0, 0, 3, height);
    }

    // Name above, format and maker below, each on one line.
    const auto nameHeight = height * 11 / 20;
    g.setColour (used ? juce::Colours::grey : juce::Colours::black);
    g.setFont ((float) nameHeight * 0.8f);
    g.drawText (PluginListView::shortName (r.description), 5, 1, width - 7, nameHeight, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff606060));
    g.setFont ((float) (height - nameHeight) * 0.8f);
    const auto detail = PluginListView::detailLine (r.description) + (used ? " " + RackTexts::alreadyInEffect() : juce::String());
    g.drawText (detail, 5, nameHeight, width - 7, height - nameHeight - 1, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xffe8e8e8));
    g.drawHorizontalLine (height - 1, 0.0f, (float) width);
}

juce::String SourceItemListboxContents_plugin_list::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return {};
    return PluginListView::tooltip (rows[(size_t) row].description);
}

juce::var SourceItemListboxContents_plugin_list::getDragSourceDescription (const juce::SparseSet<int>& selected)
{
    std::vector<PluginDragDescription::Item> items;
    // Each item carries the row's stored index, not its position on screen, which shifts with the
    // filter.
    for (int i = 0; i < selected.size(); ++i)
        if (const auto row = selected[i]; juce::isPositiveAndBelow (row, (int) rows.size()))
            items.push_back ({ rows[(size_t) row].group == PluginListView::Group::builtIn, rows[(size_t) row].index });
    return PluginDragDescription::formatItems (items);
}
