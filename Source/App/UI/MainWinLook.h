#pragma once

#include "App/UI/ZuvLookAndFeel.h"

/** The main window's look-and-feel, also the application's default one:
    JUCE's light scheme with square, framed white alert boxes whose icon sits
    whole in the column left of the text, and 14-point combo texts. */
class MainWinLook : public ZuvLookAndFeel
{
public:
    MainWinLook() = default;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    /** The alert icon's side: it fits the 80-pixel column left of the text. */
    static constexpr int iconSize = 48;
};
