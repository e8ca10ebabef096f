#include "Rack/PluginDragDescription.h"

namespace
{
    std::optional<int> numberFrom1 (const juce::String& text, int count)
    {
        if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
            return std::nullopt;

        const auto number = text.getLargeIntValue();
        if (number < 1 || number > count)
            return std::nullopt;
        return (int) number - 1;
    }

    juce::String firstItem (const juce::String& description)
    {
        return description.upToFirstOccurrenceOf (",", false, false).trim();
    }
}

namespace PluginDragDescription
{
    juce::String format (const juce::Array<int>& rows)
    {
        std::vector<Item> items;
        for (auto row : rows)
            items.push_back ({ false, row });
        return formatItems (items);
    }

    juce::String formatItems (const std::vector<Item>& items)
    {
        juce::StringArray parts;
        for (auto& item : items)
            parts.add ((item.builtIn ? "i" : "") + juce::String (item.index + 1));
        return parts.joinIntoString (", ");
    }

    std::optional<int> firstRow (const juce::String& description, int numRows)
    {
        return numberFrom1 (firstItem (description), numRows);
    }

    std::optional<int> firstBuiltIn (const juce::String& description, int numBuiltIns)
    {
        const auto first = firstItem (description);
        if (! first.startsWithChar ('i'))
            return std::nullopt;
        return numberFrom1 (first.substring (1), numBuiltIns);
    }
}
