#pragma once

#include "App/RequestCancel.h"

#include <juce_events/juce_events.h>
#include <functional>

/** Ends the service session: posts to the service's "/logout" with the session
    cookie, then deletes the session cookie (ours and the browser's, which
    reloads the news), also when the service cannot be reached. Runs when the
    user signs out; never waits on the network longer than timeoutMs per step. */
class LogoutThread : public juce::Thread
{
public:
    LogoutThread() : juce::Thread ("logout thread") {}
    ~LogoutThread() override { stop(); }

    /** Cancels the request in progress and waits briefly for the thread. */
    void stop()
    {
        signalThreadShouldExit();
        cancel.cancel();
        stopThread (3000);
        cancel.reset();
    }

    void run() override;

    /** Called on the message thread when done: whether the service confirmed the sign-out. */
    std::function<void (bool serviceReached)> onDone;

    static constexpr int timeoutMs = 10000;

private:
    RequestCancel cancel;
};
