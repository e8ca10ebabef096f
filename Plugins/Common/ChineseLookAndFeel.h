// Helpers shared by Zuvtone's own plug-ins.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ZuvPlugin
{
    /** A look that draws Chinese: the plug-in has its own copy of JUCE, which
        on Linux does not scan font collections (.ttc), where Debian keeps its
        CJK fonts, so the font is loaded from the file. Message thread. */
    class ChineseLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        ChineseLookAndFeel()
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
                    if ((typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize())) != nullptr)
                        break;
            }
        }

        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            return typeface != nullptr ? typeface : LookAndFeel_V4::getTypefaceForFont (font);
        }

    private:
        juce::Typeface::Ptr typeface;
    };
}
