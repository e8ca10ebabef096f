#pragma once

#include <juce_core/juce_core.h>

/** Called by the browser bridge ("DownSomething"): hands a store download to
    the main window as message 35 when the kind is 1 or 2; any other kind, or
    no main window, posts nothing. Any thread. */
void requestDownload (const juce::String& kindText, const juce::String& first, const juce::String& second);
