#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The drag description of rows of the plug-in list: the 1-based row numbers
    joined by ", " ("3", "2, 5"). A drop uses only the first number. Any
    thread; the parser takes any text (it comes from a drag source). */
namespace PluginDragDescription
{
    /** The description of the rows (0-based, in the order given). */
    juce::String format (const juce::Array<int>& rows);

    /** The 0-based row named first, or none when the text does not begin with
        a row number from 1 to numRows. */
    std::optional<int> firstRow (const juce::String& description, int numRows);
}
