#pragma once

#include "support/PrivateSessionBus.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** The real xdg-desktop-portal on a private session bus, with a GlobalShortcuts
    backend made for the test (org.freedesktop.impl.portal.GlobalShortcuts): it
    accepts every binding, remembers what was asked for, and emits Activated
    when the test presses a shortcut. The portal frontend between the program
    and this backend is the real one. */
class ShortcutsPortalBackend
{
public:
    struct Binding { std::string id, description, trigger; };

    ShortcutsPortalBackend();
    ~ShortcutsPortalBackend();

    /** The bus, the backend and the portal frontend are all up. */
    bool isUp() const noexcept { return up; }

    /** Waits until the backend has answered the given number of BindShortcuts
        calls in all; returns the latest binding's shortcuts. */
    bool waitForBindings (int count, std::vector<Binding>& latest, int timeoutMs = 10000);
    int bindCount();
    int closedSessions();

    /** Emits Activated for the shortcut in the latest session. */
    void press (const std::string& shortcutId);

private:
    void serve();

    PrivateSessionBus bus;
    std::unique_ptr<ProgramProcess> frontend;
    std::thread thread;
    bool up = false;

    std::mutex lock;
    std::condition_variable changed;
    bool named = false, stopping = false;
    int binds = 0, closes = 0;
    std::vector<Binding> latestBinding;
    std::string latestSession;
    std::deque<std::string> pendingPresses;
    class DBusSession* serverBus = nullptr;
};
