#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The studio's messages: asynchronous alert boxes titled "提示". Message thread. */
namespace StudioAlerts
{
    void warn (const juce::String& text);
    void inform (const juce::String& text);
    /** An OK/Cancel question; the answer goes to the callback (true for OK). */
    void confirm (const juce::String& text, std::function<void (bool)> answer);

    /** The studio's texts beside the ones its panels have always had. */
    juce::String replaceFileQuestion (const juce::File& file);
}
