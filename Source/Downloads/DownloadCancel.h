#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <mutex>

/** Lets another thread stop the download in progress: cancel() marks it and
    cancels the request stream it is waiting on, so the download thread never
    stays in the network once asked to stop. reset() before each item. */
class DownloadCancel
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
