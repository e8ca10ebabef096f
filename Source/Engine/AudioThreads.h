#pragma once

#include "Platform/RealtimeScheduling.h"

#include <juce_core/juce_core.h>

namespace AudioThreads
{
    /** Real-time priority (1..99) of the engine's own audio threads, the
        SAODEV device's and the card link's: just below PulseAudio's I/O
        threads (5 by default; PipeWire's ask more), so the sound server that
        clocks the card always runs first, and above every ordinary thread (an
        encoder keeping the other core busy). */
    inline constexpr int priority = 4;

    /** Starts a thread that serves audio at the highest ordinary priority;
        its run() raises itself with raiseCurrentThread(). Returns whether it runs. */
    inline bool start (juce::Thread& thread)
    {
        return thread.startThread (juce::Thread::Priority::highest) || thread.startThread();
    }

    /** The first thing an audio thread's run() does: real-time scheduling
        when the system grants it, else normal priority (said once in the log). */
    inline RealtimeScheduling::Method raiseCurrentThread()
    {
        return RealtimeScheduling::makeCurrentThreadRealtime (priority);
    }
}

/** Starts a thread that serves audio with JUCE's own real-time start (priority
    0..10), else the highest ordinary priority, else the default one. For
    threads that do not raise themselves with AudioThreads::raiseCurrentThread().
    Returns whether the thread runs. */
inline bool startAudioThread (juce::Thread& thread, int realtimePriority)
{
    juce::Thread::RealtimeOptions options;
    options.priority = juce::jlimit (0, 10, realtimePriority);

    return thread.startRealtimeThread (options)
        || thread.startThread (juce::Thread::Priority::highest)
        || thread.startThread();
}
