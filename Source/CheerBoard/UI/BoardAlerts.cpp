/*
 * Shows the board's blocking message boxes in one common wording, so that callers such as
 * CategoryList and InputPanel supply just a text and the component it belongs to.
 */
#include "CheerBoard/UI/BoardAlerts.h"
#include "App/Translation.h"

namespace BoardAlerts
{
    juce::String title()
    {
        return tr8 ("提示");
    }

    void inform (const juce::String& text, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title(), text,
                                           tr8 ("确定"), associated);
    }

    void warn (const juce::String& text, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title(), text,
                                           tr8 ("确定"), associated);
    }

    // The null callback makes showOkCancelBox() wait and return the answer; with a callback it
    // would return false at once, before the user has chosen.
    bool confirm (const juce::String& text, juce::Component* associated)
    {
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title(), text,
                                                   tr8 ("确定"), tr8 ("取消"),
                                                   associated, nullptr);
    }
}
