/*
 * Puts the library's notices and questions into JUCE alert boxes, with title and button texts
 * taken through the translation function.
 */
#include "Rack/UI/EffectLibraryAlerts.h"
#include "App/Translation.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
}

namespace EffectLibraryAlerts
{
    void inform (const juce::String& text, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, utf8 ("提示"), text, utf8 ("确定"), associated);
    }

    void warn (const juce::String& text, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, utf8 ("提示"), text, utf8 ("确定"), associated);
    }

    bool confirm (const juce::String& text, juce::MessageBoxIconType icon, juce::Component* associated)
    {
        // With a null callback JUCE runs the box modally and returns the answer itself; given a
        // callback it would return before the user had chosen.
        return juce::AlertWindow::showOkCancelBox (icon, utf8 ("提示"), text, utf8 ("确定"), utf8 ("取消"), associated, nullptr);
    }

    juce::Colour outlineColour()
    {
        return juce::Colour (0xff8fa3b8);
    }
}
