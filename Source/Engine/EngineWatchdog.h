#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

/** Watches the engine's audio thread from a thread of its own. The audio
    thread marks where each block begins and ends (two atomic stores); when
    one block has not ended after stuckAfterMs, something in process (an
    effect, a plug-in run in process) will never give the thread back: the
    watchdog calls onStuck once, on its own thread, which must then put the
    system back without waiting on anything the audio thread may hold. */
class EngineWatchdog : private juce::Thread
{
public:
    static constexpr int defaultStuckAfterMs = 2000;

    explicit EngineWatchdog (int stuckAfterMs = defaultStuckAfterMs);
    ~EngineWatchdog() override;

    /** Audio thread, around each block. Never block, never allocate. */
    void blockBegins() noexcept;
    void blockEnds() noexcept;

    /** Set before the first block; called at most once. */
    void setOnStuck (std::function<void()> callback);

    bool hasFired() const noexcept { return fired.load(); }

private:
    void run() override;

    const std::int64_t stuckAfterNs;
    std::atomic<std::int64_t> busySince { 0 };   // 0: between blocks
    std::atomic<bool> fired { false };
    std::function<void()> onStuck;
    juce::CriticalSection callbackLock;          // never taken by the audio thread
};
