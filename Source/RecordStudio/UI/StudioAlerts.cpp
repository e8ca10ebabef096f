#include "RecordStudio/UI/StudioAlerts.h"
#include "App/Translation.h"

namespace StudioAlerts
{
    void warn (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr8 ("提示"), text);
    }

    void inform (const juce::String& text)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr8 ("提示"), text);
    }
}
