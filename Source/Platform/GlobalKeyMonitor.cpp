#include "Platform/GlobalKeyMonitor.h"
#include "Platform/KeysymMapping.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
    /** What the RECORD callback needs; lives on run()'s stack. */
    struct Session
    {
        Display* control = nullptr;   // keymap look-ups (never the data connection: it is busy)
        unsigned int altMask = Mod1Mask;
        unsigned int numLockMask = Mod2Mask;
        const GlobalKeyMonitor::Callback* callback = nullptr;
        bool finished = false;
    };

    void reportKeyPress (Session& s, unsigned int keycode, unsigned int state)
    {
        auto keysym = XkbKeycodeToKeysym (s.control, (KeyCode) keycode, 0, 0);

        // With NumLock on, the number pad gives its digits (level 2 of those keys).
        if ((state & s.numLockMask) != 0)
        {
            const auto shifted = XkbKeycodeToKeysym (s.control, (KeyCode) keycode, 0, 1);
            if (KeysymMapping::isNumberPadDigitKeysym (shifted))
                keysym = shifted;
        }

        GlobalKeyMonitor::KeyDown press;
        press.virtualKey = KeysymMapping::virtualKeyForKeysym (keysym);
        if (press.virtualKey == 0)
            return;

        press.alt = (state & s.altMask) != 0;
        press.ctrl = (state & ControlMask) != 0;
        press.shift = (state & ShiftMask) != 0;
        (*s.callback) (press);
    }

    void onRecordedData (XPointer closure, XRecordInterceptData* data)
    {
        auto& s = *reinterpret_cast<Session*> (closure);

        if (data->category == XRecordEndOfData)
        {
            s.finished = true;
        }
        else if (data->category == XRecordFromServer && data->data != nullptr
                 && data->data_len * 4 >= sizeof (xEvent))
        {
            const auto* event = reinterpret_cast<const xEvent*> (data->data);
            if ((event->u.u.type & 0x7f) == KeyPress)
                reportKeyPress (s, event->u.u.detail, event->u.keyButtonPointer.state);
        }

        XRecordFreeData (data);
    }

    unsigned int modifierMaskFor (Display* display, KeySym keysym, unsigned int fallback)
    {
        const auto mask = XkbKeysymToModifiers (display, keysym);
        return mask != 0 ? mask : fallback;
    }

    void drain (int fd)
    {
        char buffer[64];
        while (::read (fd, buffer, sizeof (buffer)) > 0) {}
    }
}

GlobalKeyMonitor::GlobalKeyMonitor()
{
    if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
}

GlobalKeyMonitor::~GlobalKeyMonitor()
{
    for (auto fd : wakePipe)
        if (fd >= 0)
            ::close (fd);
}

void GlobalKeyMonitor::arm()
{
    stopRequested = false;
    if (wakePipe[0] >= 0)
        drain (wakePipe[0]);
}

void GlobalKeyMonitor::stop()
{
    stopRequested = true;
    if (wakePipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] auto written = ::write (wakePipe[1], &byte, 1);
    }
}

bool GlobalKeyMonitor::isAvailable()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int major = 0, minor = 0;
    const bool available = XRecordQueryVersion (display, &major, &minor) != 0;
    XCloseDisplay (display);
    return available;
}

bool GlobalKeyMonitor::run (const Callback& onKeyPress)
{
    if (wakePipe[0] < 0)
        return false;

    Session session;
    session.callback = &onKeyPress;
    session.control = XOpenDisplay (nullptr);
    if (session.control == nullptr)
        return false;

    auto* data = XOpenDisplay (nullptr);
    int major = 0, minor = 0;
    if (data == nullptr || ! XRecordQueryVersion (session.control, &major, &minor))
    {
        if (data != nullptr)
            XCloseDisplay (data);
        XCloseDisplay (session.control);
        return false;
    }

    session.altMask = modifierMaskFor (session.control, XK_Alt_L, Mod1Mask);
    session.numLockMask = modifierMaskFor (session.control, XK_Num_Lock, Mod2Mask);

    // Key presses of every client, present and future; nothing else.
    auto* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    const auto context = XRecordCreateContext (session.control, 0, &clients, 1, &range, 1);
    XFree (range);
    XSync (session.control, False);

    if (context == 0 || ! XRecordEnableContextAsync (data, context, onRecordedData, reinterpret_cast<XPointer> (&session)))
    {
        if (context != 0)
            XRecordFreeContext (session.control, context);
        XCloseDisplay (data);
        XCloseDisplay (session.control);
        return false;
    }

    bool disabling = false;
    while (! session.finished)
    {
        XRecordProcessReplies (data);   // handles whatever has arrived, without blocking
        if (session.finished)
            break;

        if (stopRequested && ! disabling)
        {
            // The server answers with the end of the recorded data, which ends the loop.
            XRecordDisableContext (session.control, context);
            XFlush (session.control);
            disabling = true;
        }

        pollfd fds[2] = { { ConnectionNumber (data), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        const auto ready = ::poll (fds, disabling ? 1 : 2, disabling ? 2000 : -1);

        if (ready == 0 && disabling)
            break;   // the end never came; the context is freed below all the same
        if (ready < 0 && errno != EINTR)
            break;
        if ((fds[0].revents & (POLLERR | POLLHUP)) != 0)
            break;
    }

    XRecordFreeContext (session.control, context);
    XSync (session.control, False);
    XCloseDisplay (data);
    XCloseDisplay (session.control);
    return true;
}
