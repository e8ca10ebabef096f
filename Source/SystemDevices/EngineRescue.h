#pragma once

#include <juce_core/juce_core.h>

class EngineDeviceManager;

/** The last resort when the engine cannot be stopped in order (its audio
    thread is stuck in a block, or a quit waits on it for too long): the
    system's devices are put back and the card removed from the calling,
    non-real-time thread through a Pulse connection of its own (nothing the
    engine or its switcher may hold is touched), the reason is said on
    standard error, and the process ends at once with the exit code. */
namespace EngineRescue
{
    [[noreturn]] void restoreSystemAndExit (const juce::String& reason, int exitCode);

    /** Exit code of a process ended because its audio thread was stuck. */
    inline constexpr int stuckExitCode = 3;

    /** What the user is told when the audio thread is stuck. */
    juce::String stuckText();

    /** Arms the manager's watchdog: a stuck block restores the system, then
        tellUser runs (it may show something for a while), then the process ends. */
    void watch (EngineDeviceManager& manager, std::function<void()> tellUser = {});

    /** For the program's tellUser: shows stuckText() in a "提示" box on the
        message thread and waits until it is closed; gives up when the message
        thread does not show it within a second (it may itself wait on the
        stuck thread). Not on the message thread. */
    void showStuckNotice();
}
