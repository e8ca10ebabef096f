#include "Platform/SystemBrowser.h"

#include <juce_events/juce_events.h>
#include <mutex>

namespace
{
    std::mutex handlerLock;
    std::function<void (const juce::String&)> failureHandler;

    bool isWebAddress (const juce::String& url)
    {
        return url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://");
    }

    /** Starts xdg-open and watches it for a while (on a thread of its own). */
    void startAndWatch (const juce::String& url)
    {
        juce::ChildProcess process;
        if (! process.start (juce::StringArray { "xdg-open", url }, 0))
        {
            SystemBrowser::reportFailure (url);
            return;
        }
        // Exit codes 1-4: a bad address, a missing tool, or the opening failed.
        if (process.waitForProcessToFinish (SystemBrowser::watchMs) && process.getExitCode() != 0)
            SystemBrowser::reportFailure (url);
    }
}

namespace SystemBrowser
{
    bool open (const juce::String& url)
    {
        if (! isWebAddress (url))
            return false;
        // Detached: it ends by itself once xdg-open did; never waited for.
        return juce::Thread::launch ([url] { startAndWatch (url); });
    }

    void reportFailure (const juce::String& url)
    {
        juce::MessageManager::callAsync ([url] {
            std::function<void (const juce::String&)> handler;
            {
                const std::lock_guard<std::mutex> guard (handlerLock);
                handler = failureHandler;
            }
            if (handler)
                handler (url);
        });
    }

    void setFailureHandler (std::function<void (const juce::String& url)> handler)
    {
        const std::lock_guard<std::mutex> guard (handlerLock);
        failureHandler = std::move (handler);
    }
}
