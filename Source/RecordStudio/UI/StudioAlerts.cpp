/*
 * Two thin wrappers over the JUCE asynchronous message box that differ in their icon; both return
 * before the user answers.
 */
#include "RecordStudio/UI/StudioAlerts.h"

namespace StudioAlerts
{
    void warn (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, juce::String::fromUTF8 ("提示"), text);
    }

    void inform (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, juce::String::fromUTF8 ("提示"), text);
    }
}
