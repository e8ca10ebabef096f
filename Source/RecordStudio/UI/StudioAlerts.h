#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The studio's messages: asynchronous alert boxes titled "提示". Message thread. */
namespace StudioAlerts
{
    void warn (const juce::String& text);
    void inform (const juce::String& text);
}
