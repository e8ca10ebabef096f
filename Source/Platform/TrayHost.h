#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** Watches for a system tray on the X11 desktop (an owner of the selection
    _NET_SYSTEM_TRAY_S<screen>). Without one, a tray icon would become a stray
    window; and JUCE never docks an icon again when the tray restarts, so the
    owner of the tray calls back whenever the tray appears or changes.
    Message thread. */
class TrayHost : private juce::Timer
{
public:
    /** onChange(present) is called on the message thread whenever the tray owner changes. */
    explicit TrayHost (std::function<void (bool present)> onChange);
    ~TrayHost() override;

    /** Whether a system tray is running now. */
    static bool isPresent();

private:
    void timerCallback() override;

    std::function<void (bool)> onChange;
    unsigned long currentOwner = 0;
};
