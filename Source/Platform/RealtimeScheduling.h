#pragma once

#include <juce_core/juce_core.h>

/** Real-time scheduling for the threads that carry audio (the SAODEV
    device's thread, the card link's thread), asked for the way Pulse and
    PipeWire clients ask:
    1. RealtimeKit (org.freedesktop.RealtimeKit1 on the system D-Bus) when it
       answers: the process's RLIMIT_RTTIME is lowered to what it allows and
       the thread is made real-time at the priority asked, capped to its
       maximum;
    2. else SCHED_FIFO with pthread_setschedparam, when the process may
       (root, CAP_SYS_NICE or an RLIMIT_RTPRIO that allows it);
    3. else the thread keeps its normal priority, and the first thread that
       ends up so says it once in the log.
    Nothing here ever fails a start. Call it on the thread itself, before its
    loop: it may wait up to a second for D-Bus. */
namespace RealtimeScheduling
{
    enum class Method { realtimeKit, fifo, none };

    /** priority: 1..99 (capped to what RealtimeKit or the system allows). */
    Method makeCurrentThreadRealtime (int priority);

    /** A word for the method, for logs and benchmarks. */
    const char* describe (Method);

    /** The calling thread's policy (SCHED_OTHER, SCHED_FIFO, SCHED_RR) and priority. */
    std::pair<int, int> getCurrentThreadPolicy();
}
