#pragma once

#include <juce_core/juce_core.h>

/** Ends the service session: posts to the service's "/logout" with the session
    cookie, then deletes the browser's session cookie (which reloads the news).
    Runs when the user signs out. */
class LogoutThread : public juce::Thread
{
public:
    LogoutThread() : juce::Thread ("logout thread") {}
    ~LogoutThread() override { stopThread (5000); }

    void run() override;
};
