/*
 * Gives text in the default sans-serif font the typeface from getUiTypeface; other font names, or
 * a null typeface, fall back to JUCE's own lookup.
 */
#include "App/UI/ZuvLookAndFeel.h"
#include "Platform/UiTypeface.h"

ZuvLookAndFeel::ZuvLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getLightColourScheme())
{
}

juce::Typeface::Ptr ZuvLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = getUiTypeface())
            return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
