/*
 * Converts 0-based list rows to 1-based drag text, and reads the first row back from such text.
 */
#include "Rack/PluginDragDescription.h"

namespace PluginDragDescription
{
    juce::String format (const juce::Array<int>& rows)
    {
        juce::StringArray numbers;
        for (auto row : rows)
            numbers.add (juce::String (row + 1));
        return numbers.joinIntoString (", ");
    }

    std::optional<int> firstRow (const juce::String& description, int numRows)
    {
        const auto first = description.upToFirstOccurrenceOf (",", false, false).trim();
        // Ten digits always fit a 64-bit integer, so the range check below sees the true value.
        // With five rows, "2, 5" gives row 1, while "0" and "6" give none.
        if (first.isEmpty() || first.length() > 10 || ! first.containsOnly ("0123456789"))
            return std::nullopt;

        const auto number = first.getLargeIntValue();
        if (number < 1 || number > numRows)
            return std::nullopt;
        return (int) number - 1;
    }
}
