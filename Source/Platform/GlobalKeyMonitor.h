#pragma once

#include <atomic>
#include <functional>

/** Sees every key press on the X display, whichever program has the focus,
    through the RECORD extension: a passive observer that never takes a key
    away from the window it was meant for.

    run() blocks the calling thread (the board's hotkey thread) and reports
    each key press there; stop() ends it from any thread. RECORD reports the
    modifier state held before the key; keys are reported as Windows
    virtual-key numbers (see KeysymMapping), number-pad keys by the NumLock
    rule: the digit with NumLock on, the navigation key without.

    Two display connections of its own: one carries the recorded data, the
    other the control requests and keymap look-ups. */
class GlobalKeyMonitor
{
public:
    struct KeyDown
    {
        int virtualKey = 0;
        bool alt = false, ctrl = false, shift = false;
    };

    using Callback = std::function<void (const KeyDown&)>;

    GlobalKeyMonitor();
    ~GlobalKeyMonitor();

    /** Makes the monitor ready for the next run(); call before starting the
        thread that runs it (a stop() since the last arm() ends run() at once). */
    void arm();

    /** Reports key presses until stop(). Returns false at once when there is
        no display or the server lacks RECORD; true after a stop. */
    bool run (const Callback& onKeyPress);

    /** Ends run(); any thread, also before run() has started. */
    void stop();

    /** Whether the display offers RECORD (for tests and diagnostics). */
    static bool isAvailable();

private:
    int wakePipe[2] = { -1, -1 };
    std::atomic<bool> stopRequested { false };

    GlobalKeyMonitor (const GlobalKeyMonitor&) = delete;
    GlobalKeyMonitor& operator= (const GlobalKeyMonitor&) = delete;
};
