#pragma once

#include "CheerBoard/UI/EnumSoundPanel.h"
#include "Platform/GlobalKeyMonitor.h"

#include <atomic>

/** The scrolling sound grid of the local sounds tab, and the hotkey thread:
    while the hotkey switch is on, this thread runs the global key monitor and
    plays the clip of every key code found in the grid's table. Key presses
    are only observed, never taken from the program that has the focus.

    Message thread, except run(). Destroying the list stops the thread before
    the grid goes. */
class LocalSoundList : public juce::Component,
                       private juce::Thread
{
public:
    LocalSoundList();
    ~LocalSoundList() override;

    void resized() override;

    /** Message 25: on starts the hotkey thread (nothing happens when it runs),
        off stops it and waits until it has ended. */
    void setKeySwitch (bool on);
    bool isKeySwitchOn() const noexcept { return switchOn.load(); }
    bool isHotkeyThreadRunning() const { return isThreadRunning(); }

    EnumSoundPanel& getGrid() noexcept { return grid; }

private:
    void run() override;

    juce::Viewport viewport;
    EnumSoundPanel grid;
    std::atomic<bool> switchOn { true };
    GlobalKeyMonitor monitor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocalSoundList)
};
