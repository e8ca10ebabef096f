#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DBusSession;

/** Global shortcuts through the desktop portal (org.freedesktop.portal.
    GlobalShortcuts on the session bus), the way keys reach a program on a
    Wayland desktop whatever window has the focus: the program names its
    shortcuts with a preferred trigger, the desktop binds them (it may ask the
    user to confirm or change them) and reports each activation.

    run() blocks its thread (the board's hotkey thread): it opens a portal
    session, binds the shortcuts the source gives, and reports activations
    until stop(); rebind() makes it bind the source's current list again (in a
    new session, the one step every portal version takes). Any thread may call
    rebind() and stop(). */
class PortalShortcuts
{
public:
    struct Shortcut
    {
        std::string id;            // ours; activations name it
        std::string description;   // shown by the desktop's shortcut settings
        std::string trigger;       // preferred trigger, "CTRL+SHIFT+a" (XDG shortcut form)
    };

    /** What became of a binding: bound (the desktop answered), refused (it
        answered no, e.g. the user cancelled its dialog), or no answer. */
    enum class BindResult { bound, refused, failed };

    using ShortcutSource = std::function<std::vector<Shortcut>()>;
    using Activated = std::function<void (const std::string& id)>;
    using Bound = std::function<void (BindResult, const std::vector<std::string>& boundIds)>;

    PortalShortcuts();
    ~PortalShortcuts();

    /** Whether the session bus has a portal that offers GlobalShortcuts. */
    static bool isOffered();

    /** Makes the client ready for the next run(); call before starting its thread. */
    void arm();

    /** Binds and reports until stop(). Returns false at once when the portal
        cannot be reached or gives no session (the caller falls back to
        another way); true after a stop. onBound hears of every binding. */
    bool run (const ShortcutSource& source, const Activated& onActivated, const Bound& onBound = {});

    void rebind();
    void stop();

private:
    void wakeRun();

    std::atomic<bool> stopRequested { false };
    std::atomic<bool> rebindRequested { false };
    std::mutex busLock;                 // guards activeBus against stop() and rebind()
    DBusSession* activeBus = nullptr;   // run()'s connection while it runs

    PortalShortcuts (const PortalShortcuts&) = delete;
    PortalShortcuts& operator= (const PortalShortcuts&) = delete;
};
