#pragma once

#include "App/UI/ZuvLookAndFeel.h"

/** The main window's look-and-feel, also the application's default one:
    JUCE's light scheme with square white alert boxes and 14-point combo texts. */
class MainWinLook : public ZuvLookAndFeel
{
public:
    MainWinLook() = default;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
};
