#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The library's message boxes, all titled "提示". They run modally, so the
    caller sees the answer. Message thread. */
namespace EffectLibraryAlerts
{
    void inform (const juce::String& text, juce::Component* associated = nullptr);
    void warn (const juce::String& text, juce::Component* associated = nullptr);

    /** An OK/Cancel question; true for OK. */
    bool confirm (const juce::String& text, juce::MessageBoxIconType icon, juce::Component* associated = nullptr);

    /** The colour the library's buttons and name fields are outlined with. */
    juce::Colour outlineColour();
}
