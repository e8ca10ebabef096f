#pragma once

#include <juce_core/juce_core.h>

/** The settings page's shared geometry: every group frame starts at x 10,
    has the same width (400 to 600 pixels, following the page's width) and the
    next frame starts 10 pixels below it, so frames line up whatever the
    window's size. Controls sit 10 pixels inside their frame. */
namespace SettingLayout
{
    constexpr int frameX = 10;
    constexpr int gap = 10;
    constexpr int inset = 10;

    inline int frameWidth (int pageWidth) noexcept
    {
        return juce::jlimit (400, 600, pageWidth - 2 * frameX);
    }

    /** The width of a control that spans its frame from x (page coordinates). */
    inline int spanTo (int pageWidth, int x) noexcept
    {
        return frameX + frameWidth (pageWidth) - inset - x;
    }
}
