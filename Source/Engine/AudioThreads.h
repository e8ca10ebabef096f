#pragma once

#include <juce_core/juce_core.h>

/** Starts a thread that serves audio: real-time scheduling when the system
    grants it (priority 0..10), else the highest ordinary priority, else the
    default one. Returns whether the thread runs. */
inline bool startAudioThread (juce::Thread& thread, int realtimePriority)
{
    juce::Thread::RealtimeOptions options;
    options.priority = juce::jlimit (0, 10, realtimePriority);

    return thread.startRealtimeThread (options)
        || thread.startThread (juce::Thread::Priority::highest)
        || thread.startThread();
}
