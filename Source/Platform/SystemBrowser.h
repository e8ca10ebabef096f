#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** The user's own web browser, reached through xdg-open.

    Only http and https addresses are handed on (xdg-open would run whatever
    is registered for other schemes). Where no browser can be started (no
    xdg-open, or xdg-open says it found nothing to open the address with),
    the failure handler hears of it on the message thread, so that the user
    is told instead of seeing nothing happen. Any thread. */
namespace SystemBrowser
{
    /** Opens the address; false when it is not a web address. */
    bool open (const juce::String& url);

    /** Reports an address no browser could be started for (also from the browser helper). */
    void reportFailure (const juce::String& url);

    /** Who tells the user (set once at start; tests set their own). */
    void setFailureHandler (std::function<void (const juce::String& url)> handler);

    /** How long a start of xdg-open is watched for a failure; a browser it
        starts may keep it running far longer, which is a success. */
    constexpr int watchMs = 20000;
}
