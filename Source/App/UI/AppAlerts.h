#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/** The program's message boxes: title "提示", buttons in the interface's language, opened above
    the window the user works in. Message thread (showInfoAsync: any thread). */
namespace AppAlerts
{
    /** An information box that does not wait; safe from any thread. */
    void showInfoAsync (const juce::String& message);

    /** A modal information box over `associated` (or the active window). */
    void showInfo (const juce::String& message, juce::Component* associated = nullptr);

    /** A modal OK/Cancel question; true for "确定" (or the given first button). */
    bool askOkCancel (const juce::String& message, juce::Component* associated = nullptr,
                      const juce::String& okText = {}, const juce::String& cancelText = {});

    /** Asks for a short text (with a suggestion); none when cancelled. */
    std::optional<juce::String> askText (const juce::String& message, const juce::String& label,
                                         const juce::String& suggestion, juce::Component* associated = nullptr);

    /** JUCE's own English texts (buttons of message boxes, "(no choices)" of
        an empty combo box, ...) in the interface's language; installed once at start. */
    void installToolkitTexts();

    /** The interface's text for one of JUCE's own English button or widget texts, or the text itself. */
    juce::String toolkitText (const juce::String& english);
}
