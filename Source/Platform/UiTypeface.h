#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typeface the user interface draws its text with: a font that covers
    Chinese. JUCE 7 on Linux does not scan font collections (.ttc), where
    Debian keeps its CJK fonts, so the font is loaded from memory.
    Message thread; the font is loaded once. Null when none is installed. */
juce::Typeface::Ptr getUiTypeface();
