/*
 * Paints alert boxes by hand, in the order background, frame, icon and text, so each lies over the
 * one before. The combo box methods take their font from getComboBoxFont(), so a chosen entry and
 * the placeholder text have the same size.
 */
#include "App/UI/MainWinLook.h"

void MainWinLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    // A plain square white box with a thin grey frame, so that it stands out
    // on the white pages it opens over.
    const auto area = alert.getLocalBounds();
    g.setColour (juce::Colours::white);
    g.fillRect (area);
    g.setColour (juce::Colour (frameColour));
    g.drawRect (area, 1);

    // The icon sits inside the 80-pixel column left of the text, whole.
    const juce::Rectangle<int> iconArea (16, 24, iconSize, iconSize);

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::Colour colour;
        juce::juce_wchar symbol;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            const auto r = iconArea.toFloat();
            icon.addTriangle (r.getCentreX(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            // The alpha 0x66 is 102 of 255, the same 0.4 the circle's colour gets below.
            colour = juce::Colour (0x66ff2a00);
            symbol = '!';
        }
        else
        {
            icon.addEllipse (iconArea.toFloat());
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            symbol = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ (float) iconArea.getHeight() * 0.9f, juce::Font::bold },
                              juce::String::charToString (symbol),
                              (float) iconArea.getX(), (float) iconArea.getY(),
                              (float) iconArea.getWidth(), (float) iconArea.getHeight(),
                              juce::Justification::centred, false);
        // The symbol's outline joins the triangle or circle in one path. With even-odd filling,
        // the area covered by both stays unpainted, so the symbol appears as a white hole in the
        // icon.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
    }

    // The message text right of an 80-pixel icon column, from y = 30 down to the button row.
    const int iconColumn = alert.getAlertType() != juce::MessageBoxIconType::NoIcon ? 80 : 0;
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The column shifts the text but doesn't narrow it. An alert 200 pixels high with a button
    // height of 28 leaves 200 - 2 - 28 - 20 = 150 pixels for the text.
    textLayout.draw (g, juce::Rectangle<int> (textArea.getX() + iconColumn, 30, textArea.getWidth(),
                                              area.reduced (1).getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

void MainWinLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keeps the text off the outline and clear of the arrow: in a box 120 wide the label ends at
    // 91, leaving 29 pixels on the right.
    label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void MainWinLook::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (0.5f));
    g.setFont (getComboBoxFont (box));
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds());
    // One line per 14 pixels of height, rounded down: 30 pixels allow two lines. The lower limit
    // keeps one line in a box lower than that.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / 14.0f)), label.getMinimumHorizontalScale());
}

juce::Font MainWinLook::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (14.0f);
}
