#pragma once

// What the routing tests watch the server with: an independent client's view
// of where every program plays, and programs to play.

#include "Platform/SinkInputWatcher.h"
#include "support/ProgramProcess.h"
#include "support/PulseTestServer.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace
{
    /** Where every program's stream plays, as an independent client sees it. */
    class Observer : private SinkInputWatcher::Listener
    {
    public:
        Observer() { started = watcher.start (*this); }
        ~Observer() override { watcher.stop(); }

        bool isRunning() const { return started; }

        /** Waits (for events) until every program named has at least streamsEach
            streams and all of them play on the sink. */
        bool waitUntilOn (const juce::StringArray& binaries, const juce::String& sink, int timeoutMs = 5000, int streamsEach = 1)
        {
            std::unique_lock<std::mutex> sl (lock);
            return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&]
            {
                for (const auto& binary : binaries)
                {
                    int found = 0;
                    for (const auto& [index, s] : streams)
                        if (s.binary == binary)
                        {
                            ++found;
                            if (s.sinkName != sink)
                                return false;
                        }
                    if (found < streamsEach)
                        return false;
                }
                return true;
            });
        }

        /** Waits until every program named has a stream, wherever it plays. */
        bool waitUntilPlaying (const juce::StringArray& binaries, int timeoutMs = 5000)
        {
            std::unique_lock<std::mutex> sl (lock);
            return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&]
            {
                for (const auto& binary : binaries)
                    if (std::none_of (streams.begin(), streams.end(), [&] (const auto& e) { return e.second.binary == binary; }))
                        return false;
                return true;
            });
        }

        juce::String sinkOf (const juce::String& binary)
        {
            const std::lock_guard<std::mutex> sl (lock);
            for (const auto& [index, s] : streams)
                if (s.binary == binary)
                    return s.sinkName;
            return {};
        }

        juce::uint32 indexOf (const juce::String& binary)
        {
            const std::lock_guard<std::mutex> sl (lock);
            for (const auto& [index, s] : streams)
                if (s.binary == binary)
                    return index;
            return Pulse::invalidIndex;
        }

    private:
        void streamSeen (const SinkInputWatcher::Stream& s, bool) override
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                streams[s.index] = s;
            }
            changed.notify_all();
        }

        void streamGone (juce::uint32 index) override
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                streams.erase (index);
            }
            changed.notify_all();
        }

        SinkInputWatcher watcher;
        bool started = false;
        std::mutex lock;
        std::condition_variable changed;
        std::map<juce::uint32, SinkInputWatcher::Stream> streams;
    };

    /** A program playing the raw source (silence) under its own name and binary until destroyed. */
    std::unique_ptr<ProgramProcess> play (const juce::String& binary, const juce::String& source = "/dev/zero")
    {
        return std::make_unique<ProgramProcess> (juce::StringArray { findProgram ("paplay"), "--raw",
                                                                     "--property=application.name=" + binary + " app",
                                                                     "--property=application.process.binary=" + binary,
                                                                     source },
                                                 juce::StringPairArray());
    }

}
