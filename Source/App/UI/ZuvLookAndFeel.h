#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of every look-and-feel of the program: JUCE's V4 light scheme
    drawing its default sans-serif text with a typeface that covers Chinese. */
class ZuvLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZuvLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};
