#pragma once

#include <juce_core/juce_core.h>

/** One sound engine per user at a time.

    The card and the default devices belong to the user's sound server, not
    to a data folder: two engines (a window's and "zuvtool engine", or two
    windows on two data folders) would each switch the defaults and remove
    the card under the other when it stops. Every engine holds this lock
    while it runs: an advisory lock (flock) on a file in the user's runtime
    folder, which the kernel drops when the holder ends, crashed or not.
    Any thread; one object per engine. */
class EngineLock
{
public:
    EngineLock() = default;
    ~EngineLock();

    /** Takes the lock; false when another engine (in this or another process) holds it. */
    bool acquire();
    void release();
    bool isHeld() const noexcept { return fd >= 0; }

    /** Whether an engine other than this object's holds the lock now. */
    bool isHeldByAnother() const;

    /** $XDG_RUNTIME_DIR/zuvtone-engine.lock, else a file of this user's own in /tmp. */
    static juce::File lockFile();

private:
    static int openLockFile();

    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (EngineLock)
};
