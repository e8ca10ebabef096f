#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The board's modal message boxes, all titled "提示". Message thread; each
    runs a modal loop until the user answers. */
namespace BoardAlerts
{
    /** A message box with the information icon. */
    void inform (const juce::String& text, juce::Component* associated = nullptr);

    /** A message box with the warning icon. */
    void warn (const juce::String& text, juce::Component* associated = nullptr);

    /** An OK/Cancel box with the information icon; true for OK. */
    bool confirm (const juce::String& text, juce::Component* associated = nullptr);

    /** "提示". */
    juce::String title();
}
