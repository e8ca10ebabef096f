#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <mutex>

/** Lets another thread stop a request in progress: cancel() marks it and
    cancels the stream the worker is waiting on, so that no worker (downloads,
    account requests) stays in the network once asked to stop, and quitting
    never waits for a service that does not answer. reset() before reuse. */
class RequestCancel
{
public:
    void cancel()
    {
        cancelled = true;
        const std::lock_guard<std::mutex> guard (lock);
        if (current != nullptr)
            current->cancel();
    }

    void reset() { cancelled = false; }
    bool isCancelled() const noexcept { return cancelled; }

    /** The stream being read now (nullptr when none); false when already cancelled. */
    bool attach (juce::WebInputStream* stream)
    {
        const std::lock_guard<std::mutex> guard (lock);
        current = stream;
        return stream == nullptr || ! cancelled;
    }

private:
    std::atomic<bool> cancelled { false };
    std::mutex lock;
    juce::WebInputStream* current = nullptr;
};
