// The drag description of the plug-in list's rows, as a drop on the graph reads it.
#include "FuzzSupport.h"
#include "App/Utf8Text.h"
#include "Rack/PluginDragDescription.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = Utf8Text::fromBytes (data, size);
    for (const int rows : { 0, 1, 7, 1000 })
        if (const auto row = PluginDragDescription::firstRow (text, rows))
        {
            FUZZ_CHECK (*row >= 0 && *row < rows);
            // The description of that row names the same row again.
            FUZZ_CHECK (PluginDragDescription::firstRow (PluginDragDescription::format ({ *row }), rows) == row);
        }
    return 0;
}
