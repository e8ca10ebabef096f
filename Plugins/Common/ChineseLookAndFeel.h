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

        // JUCE resolves a font's typeface through the default look only (in a
        // plug-in, its own JUCE's stock one), not the component's: so every
        // text this look draws gets the font directly.
        juce::Font getLabelFont (juce::Label& label) override           { return withFace (label.getFont()); }
        juce::Font getComboBoxFont (juce::ComboBox& box) override       { return withFace (LookAndFeel_V4::getComboBoxFont (box)); }
        juce::Font getPopupMenuFont() override                           { return withFace (LookAndFeel_V4::getPopupMenuFont()); }
        juce::Font getTextButtonFont (juce::TextButton& b, int h) override { return withFace (LookAndFeel_V4::getTextButtonFont (b, h)); }

        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
        {
            LookAndFeel_V4::positionComboBoxText (box, label);
            label.setFont (getComboBoxFont (box));
        }

    private:
        juce::Font withFace (const juce::Font& font) const
        {
            if (typeface == nullptr)
                return font;
            // Any change of style makes a Font look its typeface up by name,
            // which a face loaded from memory has not got: a bold title would
            // be drawn in the stock font, as boxes. The face has one weight,
            // so bold and italic text is drawn in it as it is.
            auto result = juce::Font (typeface).withHeight (font.getHeight());
            result.setUnderline (font.isUnderlined());
            return result;
        }

        juce::Typeface::Ptr typeface;
    };
}
