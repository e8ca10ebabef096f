// hotkey.xml: the table read from any file, then saved and read again.
#include "FuzzSupport.h"
#include "CheerBoard/HotkeyTable.h"

#include <algorithm>

namespace
{
    // Codes in one bucket come back from a save in the other order (the map
    // lists the newest first), so what must survive is the set of entries.
    std::vector<std::pair<int, juce::String>> sorted (std::vector<std::pair<int, juce::String>> entries)
    {
        std::sort (entries.begin(), entries.end());
        return entries;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    HotkeyTable table;
    if (! table.load (FuzzSupport::writeScratch ("hotkey.xml", data, size)))
        return 0;

    juce::String key;
    for (const auto& [code, soundKey] : table.entries())
        FUZZ_CHECK (table.lookup (code, key) && key == soundKey);

    // Saving what was read loses nothing.
    const auto copy = FuzzSupport::scratchFolder().getChildFile ("copy.xml");
    FUZZ_CHECK (table.save (copy));
    HotkeyTable again;
    FUZZ_CHECK (again.load (copy));
    FUZZ_CHECK (sorted (again.entries()) == sorted (table.entries()));
    return 0;
}
