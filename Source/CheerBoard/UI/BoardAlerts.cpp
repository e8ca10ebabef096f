/*
 * A box blocks its caller in a nested modal loop while other messages are still dispatched, so the
 * component that asked can be deleted before the call returns. A caller that touches its members
 * afterwards has to check, as CategoryList does with a SafePointer.
 */
#include "CheerBoard/UI/BoardAlerts.h"

namespace BoardAlerts
{
    juce::String title()
    {
        return juce::String::fromUTF8 ("提示");
    }

    void inform (const juce::String& text, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title(), text,
                                           juce::String::fromUTF8 ("确定"), associated);
    }

    void warn (const juce::String& text, juce::Component* associated)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title(), text,
                                           juce::String::fromUTF8 ("确定"), associated);
    }

    bool confirm (const juce::String& text, juce::Component* associated)
    {
        // The null callback makes JUCE wait here and return the answer; with a callback it would
        // return false at once.
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title(), text,
                                                   juce::String::fromUTF8 ("确定"), juce::String::fromUTF8 ("取消"),
                                                   associated, nullptr);
    }
}
