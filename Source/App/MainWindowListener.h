#pragma once

#include <juce_events/juce_events.h>

/** The main window's message listener, reachable from any thread.

    Null until the main window is built; the window clears it in its destructor,
    and posting holds the same lock as setting, so nothing is ever posted to a
    window that is gone: a sender that finds no window drops its message. */
namespace MainWindowListener
{
    void set (juce::MessageListener* listener);
    void clear (juce::MessageListener* listener);
    bool isSet();

    /** Posts a MyMessage to the main window, or drops it when there is none. */
    void post (int code, int value, const juce::String& text = {}, const juce::String& text2 = {});
}
