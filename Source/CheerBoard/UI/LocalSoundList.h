#pragma once

#include "CheerBoard/UI/EnumSoundPanel.h"
#include "CheerBoard/HotkeyRoute.h"
#include "Platform/GlobalKeyMonitor.h"
#include "Platform/PortalShortcuts.h"

#include <atomic>

/** The scrolling sound grid of the local sounds tab, and the hotkey thread:
    while the hotkey switch is on, this thread plays the clip of every key
    code found in the grid's table. On a Wayland session with the desktop
    portal's shortcuts it binds the table's codes there (again after every
    change of the table); elsewhere, or when the portal gives no session, it
    runs the X11 key monitor. Key presses are only observed, never taken from
    the program that has the focus.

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

    /** The way the hotkeys take (chosen when the list is built). */
    HotkeyRoute::Route getRoute() const noexcept { return route; }

    /** Tells the user once, on the message thread, that the desktop may ask
        to confirm the shortcuts. Tests replace it. */
    std::function<void()> onFirstPortalBinding;

    /** What the list says while the grid has no tiles (none when it has). */
    juce::String getHint() const;
    void paint (juce::Graphics&) override;

private:
    void run() override;

    juce::Viewport viewport;
    EnumSoundPanel grid;
    std::atomic<bool> switchOn { true };
    void runKeyMonitor();

    GlobalKeyMonitor monitor;
    PortalShortcuts portal;
    HotkeyRoute::Route route;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LocalSoundList)
};
