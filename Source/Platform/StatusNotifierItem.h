#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DBusSession;

/** A tray icon for desktops that show StatusNotifierItems (KDE Plasma, GNOME
    with its AppIndicator extension, most Wayland panels): the item
    org.kde.StatusNotifierItem at /StatusNotifierItem, its menu over
    com.canonical.dbusmenu at /MenuBar, registered with the session's
    org.kde.StatusNotifierWatcher, and registered again whenever a watcher
    (re)appears.

    The item serves the bus on a thread of its own; the callbacks run on that
    thread (the owner hands them to its own). Construct and destroy on one
    thread; everything the item shows is fixed at construction. */
class StatusNotifierItem
{
public:
    struct MenuItem { int id; std::string label; };

    struct Appearance
    {
        std::string id = "zuvtone";
        std::string title, tooltip;
        /** Icon pixmaps: width, height and ARGB32 pixels in network byte order. */
        struct Pixmap { int width = 0, height = 0; std::vector<unsigned char> argb; };
        std::vector<Pixmap> icons;
        std::vector<MenuItem> menu;
    };

    struct Callbacks
    {
        std::function<void()> activated;                 // a (left) click on the icon
        std::function<void (int menuItemId)> menuChosen;
        std::function<void (bool registered)> watcherChanged;   // the item is (no longer) shown
    };

    StatusNotifierItem (Appearance, Callbacks);
    ~StatusNotifierItem();

    /** Whether the session bus has a StatusNotifierWatcher now. */
    static bool isWatcherPresent();

    /** Whether the watcher has accepted the item (as last heard). */
    bool isRegistered() const noexcept { return registered.load(); }

    /** The bus name the item serves under ("org.kde.StatusNotifierItem-<pid>-1"). */
    const std::string& getServiceName() const noexcept { return serviceName; }

    /** Waits until the item serves on the bus; false when it could not. */
    bool waitUntilServing();

    /** Waits until the watcher has accepted the item, at most timeoutMs. */
    bool waitUntilRegistered (int timeoutMs);

private:
    void serve();

    Appearance appearance;
    Callbacks callbacks;
    std::string serviceName;
    std::atomic<bool> registered { false }, stopping { false };

    std::mutex lock;   // guards bus and the start-up state
    std::condition_variable_any started;
    DBusSession* bus = nullptr;
    bool serving = false, failed = false;
    std::thread thread;

    StatusNotifierItem (const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator= (const StatusNotifierItem&) = delete;
};
