#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of every look-and-feel of the program: JUCE's V4 light scheme
    drawing its default sans-serif text with a typeface that covers Chinese. */
class ZuvLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZuvLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Message boxes are opaque (the window below never shows through), framed
        (no white box on a white page), and their buttons speak Chinese. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    /** Windows with the toolkit's own title bar get a thin grey frame: a grey
        dialog over a white page had no visible edge. */
    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;

    static constexpr juce::uint32 frameColour = 0xffb0b0b0;
};
