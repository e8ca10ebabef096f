#pragma once

#include "support/ProgramProcess.h"

#include <juce_core/juce_core.h>
#include <memory>

/** A session bus of the test's own (dbus-daemon on a socket in a temporary
    folder): DBUS_SESSION_BUS_ADDRESS points at it while the object lives, so
    the program's bus clients and every program the test starts use it. */
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    bool isUp() const noexcept { return address.isNotEmpty(); }
    const juce::File& folder() const noexcept { return dir; }

    /** Waits until a connection owns the name (NameOwnerChanged), at most timeoutMs. */
    static bool waitForName (const juce::String& name, int timeoutMs = 10000);

private:
    juce::File dir;
    juce::String address, previousAddress;
    bool hadPreviousAddress = false;
    std::unique_ptr<ProgramProcess> daemon;
};
