#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/** The drag description of entries of the plug-in list: the 1-based numbers
    of the entries in the scanned list, joined by ", " ("3", "2, 5"); a
    built-in processor is "i" and its 1-based number among the built-ins
    ("i2"). A drop uses only the first item. Any thread; the parsers take any
    text (it comes from a drag source). */
namespace PluginDragDescription
{
    /** One dragged entry: a built-in processor or an entry of the scanned list (0-based). */
    struct Item
    {
        bool builtIn = false;
        int index = 0;
    };

    /** The description of the scanned list's entries (0-based, in the order given). */
    juce::String format (const juce::Array<int>& rows);

    /** The description of the items, in the order given. */
    juce::String formatItems (const std::vector<Item>& items);

    /** The 0-based entry named first, or none when the text does not begin with
        a number from 1 to numRows. */
    std::optional<int> firstRow (const juce::String& description, int numRows);

    /** The 0-based built-in named first, or none when the text does not begin
        with "i" and a number from 1 to numBuiltIns. */
    std::optional<int> firstBuiltIn (const juce::String& description, int numBuiltIns);
}
