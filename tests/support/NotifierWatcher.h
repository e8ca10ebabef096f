#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DBusSession;

/** A small org.kde.StatusNotifierWatcher on the session bus, as a desktop's
    panel runs it: items register (RegisterStatusNotifierItem), it announces
    them (StatusNotifierItemRegistered) and lists them in its properties; a
    host is registered too, so items count as shown. Serves on its own thread. */
class NotifierWatcher
{
public:
    NotifierWatcher();
    ~NotifierWatcher();

    bool isUp() const noexcept { return up; }

    /** Waits until an item has registered; returns the registered service names. */
    std::vector<std::string> waitForItems (size_t count, int timeoutMs = 10000);

private:
    void serve();

    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    bool up = false, ready = false, stopping = false;
    std::vector<std::string> items;
    DBusSession* bus = nullptr;
};
