/*
 * Tries a fixed list of font files in order and keeps the first that loads for the rest of the
 * process.
 */
#include "Platform/UiTypeface.h"

juce::Typeface::Ptr getUiTypeface()
{
    static const juce::Typeface::Ptr typeface = [] () -> juce::Typeface::Ptr
    {
        static const char* const candidates[] = {
            "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
            "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        };

        for (auto* path : candidates)
        {
            juce::MemoryBlock data;
            if (juce::File (path).loadFileAsData (data) && data.getSize() > 0)
                if (auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
                    return face;
        }
        // This null is kept too, so a font installed while the program runs is found only after a
        // restart.
        return nullptr;
    }();

    return typeface;
}
