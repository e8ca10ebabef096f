/*
 * Talks to the desktop portal, where a method call's real answer comes later as a Response signal
 * on a request path derived from the caller's name and a token. Each round of run() creates a
 * session, binds the source's shortcuts and then passes on activations until a flag and a wake end
 * the wait. While any answer is awaited, the same dispatcher also handles activations. Other
 * threads touch only the two atomic flags and, under the mutex, the pointer to the running
 * connection; everything else stays on the thread inside run().
 */
#include "Platform/PortalShortcuts.h"
#include "Platform/DBusSession.h"

#include <dbus/dbus.h>

#include <algorithm>

namespace
{
    constexpr const char* portalName = "org.freedesktop.portal.Desktop";
    constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
    constexpr const char* requestInterface = "org.freedesktop.portal.Request";
    constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

    // The portal answers CreateSession by itself; a bind may wait for the user.
    constexpr int sessionAnswerLimitMs = 10000;

    /** The portal's object paths name the caller: its unique name without the
        colon, dots as underscores. */
    std::string senderPart (const std::string& uniqueName)
    {
        // ":1.42" loses its leading colon and becomes "1_42"; a name without one is kept whole.
        auto part = uniqueName.substr (uniqueName.rfind (':') == 0 ? 1 : 0);
        std::replace (part.begin(), part.end(), '.', '_');
        return part;
    }

    // The defaults describe a request that got no answer: arrived stays false and the code is
    // non-zero. run() needs both fields to tell a refusal from silence.
    struct Response
    {
        bool arrived = false;
        unsigned int code = 2;
        std::string sessionHandle;
        std::vector<std::string> shortcutIds;
    };

    void readShortcutIds (DBusMessageIter* variant, std::vector<std::string>& ids)
    {
        // Descends from the variant to the array to each struct, and takes only the struct's
        // leading string, the id; the fields after it are skipped.
        DBusMessageIter array, item;
        dbus_message_iter_recurse (variant, &array);
        if (dbus_message_iter_get_arg_type (&array) != DBUS_TYPE_ARRAY)
            return;
        dbus_message_iter_recurse (&array, &item);
        while (dbus_message_iter_get_arg_type (&item) == DBUS_TYPE_STRUCT)
        {
            DBusMessageIter fields;
            dbus_message_iter_recurse (&item, &fields);
            if (dbus_message_iter_get_arg_type (&fields) == DBUS_TYPE_STRING)
            {
                const char* id = nullptr;
                dbus_message_iter_get_basic (&fields, &id);
                ids.emplace_back (id);
            }
            // Past the last element the type reads as invalid, which ends the loop; an empty array
            // ends it at once.
            dbus_message_iter_next (&item);
        }
    }

    /** Reads Response (u response, a{sv} results). */
    Response readResponse (DBusMessage* message)
    {
        Response r;
        r.arrived = true;
        DBusMessageIter args;
        // A Response without a leading number still counts as arrived but keeps code 2, so a bind
        // answered like that is reported as refused.
        if (! dbus_message_iter_init (message, &args) || dbus_message_iter_get_arg_type (&args) != DBUS_TYPE_UINT32)
            return r;
        dbus_uint32_t code = 2;
        dbus_message_iter_get_basic (&args, &code);
        r.code = code;

        if (! dbus_message_iter_next (&args) || dbus_message_iter_get_arg_type (&args) != DBUS_TYPE_ARRAY)
            return r;
        DBusMessageIter dict;
        dbus_message_iter_recurse (&args, &dict);
        while (dbus_message_iter_get_arg_type (&dict) == DBUS_TYPE_DICT_ENTRY)
        {
            DBusMessageIter entry;
            dbus_message_iter_recurse (&dict, &entry);
            const char* key = nullptr;
            dbus_message_iter_get_basic (&entry, &key);
            // Moves from the key to its value, so the readers below start on the variant.
            dbus_message_iter_next (&entry);
            const std::string name = key != nullptr ? key : "";
            if (name == "session_handle")
                r.sessionHandle = DBusSession::variantText (&entry);
            else if (name == "shortcuts")
                readShortcutIds (&entry, r.shortcutIds);
            dbus_message_iter_next (&dict);
        }
        return r;
    }

    /** Per-run state: the connection, the request counter, the activation handler. */
    struct Run
    {
        // Both references point at objects owned by run() or its caller, so a Run must not outlive
        // that call.
        DBusSession& bus;
        const PortalShortcuts::Activated& onActivated;
        std::string sessionPath;
        int counter = 0;

        // The counter runs on across rebinds, so each request gets a path of its own and a late
        // Response to an earlier one does not match.
        std::string nextToken() { return "zuv" + std::to_string (++counter); }

        std::string requestPath (const std::string& token) const
        {
            // For the name ":1.42" and token "zuv1" this gives
            // "/org/freedesktop/portal/desktop/request/1_42/zuv1".
            return std::string (portalPath) + "/request/" + senderPart (bus.uniqueName()) + "/" + token;
        }

        /** Handles an activation of this session; true for the awaited Response. */
        bool dispatch (DBusMessage* message, const std::string& awaitedRequest, Response* response)
        {
            // Comes first and returns false, so an activation that arrives during a request is
            // reported without ending the wait for the Response.
            if (dbus_message_is_signal (message, shortcutsInterface, "Activated"))
            {
                DBusMessageIter args;
                const char* session = nullptr;
                const char* id = nullptr;
                if (dbus_message_iter_init (message, &args) && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_OBJECT_PATH)
                {
                    dbus_message_iter_get_basic (&args, &session);
                    if (dbus_message_iter_next (&args) && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_STRING)
                        dbus_message_iter_get_basic (&args, &id);
                }
                // The session is compared because a message may still name one that has been
                // closed. Both pointers lead into the message, so the handler must copy the id if
                // it keeps it.
                if (session != nullptr && id != nullptr && sessionPath == session)
                    onActivated (id);
                return false;
            }

            if (response != nullptr && dbus_message_is_signal (message, requestInterface, "Response")
                && awaitedRequest == (dbus_message_get_path (message) != nullptr ? dbus_message_get_path (message) : ""))
            {
                *response = readResponse (message);
                return true;
            }
            return false;
        }

        /** Sends a portal call whose answer comes as a Response signal on the
            request path the token names, and waits for it. */
        Response request (DBusMessage* call, const std::string& token, int limitMs)
        {
            // Takes over the call message and unrefs it in every case. A Response that overtakes
            // the method reply is not lost: it stays queued during call(), and waitFor() looks at
            // the queue first. Without a reply, or when the wait ends early, the untouched default
            // goes back with arrived false.
            Response response;
            const auto path = requestPath (token);
            if (auto* reply = bus.call (call))
            {
                dbus_message_unref (reply);
                bus.waitFor ([&] (DBusMessage* m) { return dispatch (m, path, &response); }, limitMs);
            }
            dbus_message_unref (call);
            return response;
        }

        bool createSession()
        {
            // Takes two tokens, one naming the request and one the session. In a fresh run these
            // are "zuv1" and "zuv2", and the bind that follows uses "zuv3".
            const auto token = nextToken();
            auto* call = dbus_message_new_method_call (portalName, portalPath, shortcutsInterface, "CreateSession");
            DBusMessageIter args;
            dbus_message_iter_init_append (call, &args);
            DBusSession::appendStringVardict (&args, { { "handle_token", token }, { "session_handle_token", nextToken() } });

            const auto response = request (call, token, sessionAnswerLimitMs);
            // The session path comes from the answer, not from the token, and is emptied on any
            // non-zero code, so an old path cannot survive a failed attempt.
            sessionPath = response.code == 0 ? response.sessionHandle : std::string();
            return ! sessionPath.empty();
        }

        Response bind (const std::vector<PortalShortcuts::Shortcut>& shortcuts)
        {
            // The arguments must be appended in the order the portal's method declares: session
            // path, list of shortcuts, parent window, options. createSession() must have succeeded
            // first, since the path has to be a valid object path.
            const auto token = nextToken();
            auto* call = dbus_message_new_method_call (portalName, portalPath, shortcutsInterface, "BindShortcuts");
            DBusMessageIter args, list;
            dbus_message_iter_init_append (call, &args);
            const char* session = sessionPath.c_str();
            dbus_message_iter_append_basic (&args, DBUS_TYPE_OBJECT_PATH, &session);

            // The signature given here describes one element, an id with its dictionary of
            // properties, and must match what the loop appends.
            dbus_message_iter_open_container (&args, DBUS_TYPE_ARRAY, "(sa{sv})", &list);
            for (const auto& shortcut : shortcuts)
            {
                DBusMessageIter item;
                dbus_message_iter_open_container (&list, DBUS_TYPE_STRUCT, nullptr, &item);
                const char* id = shortcut.id.c_str();
                dbus_message_iter_append_basic (&item, DBUS_TYPE_STRING, &id);
                DBusSession::appendStringVardict (&item, { { "description", shortcut.description },
                                                           { "preferred_trigger", shortcut.trigger } });
                dbus_message_iter_close_container (&list, &item);
            }
            dbus_message_iter_close_container (&args, &list);

            const char* parentWindow = "";
            dbus_message_iter_append_basic (&args, DBUS_TYPE_STRING, &parentWindow);
            DBusSession::appendStringVardict (&args, { { "handle_token", token } });
            // No time limit, as the user may be looking at a dialog. A wake from stop() or
            // rebind() ends the wait, and the response then comes back as not arrived.
            return request (call, token, -1);
        }

        void closeSession()
        {
            // Clearing the path at the end makes a second call do nothing and lets dispatch() drop
            // activations of the old session that are still queued. The 2000 ms keeps an
            // unresponsive portal from holding up a stop for long.
            if (sessionPath.empty())
                return;
            auto* call = dbus_message_new_method_call (portalName, sessionPath.c_str(), sessionInterface, "Close");
            if (auto* reply = bus.call (call, 2000))
                dbus_message_unref (reply);
            dbus_message_unref (call);
            sessionPath.clear();
        }
    };
}

PortalShortcuts::PortalShortcuts() = default;
PortalShortcuts::~PortalShortcuts() = default;

bool PortalShortcuts::isOffered()
{
    // Uses a short-lived connection of its own, so it can be asked without a run() and does not
    // disturb one. It may block for up to 5 seconds.
    DBusSession bus;
    if (! bus.isOpen())
        return false;

    // The portal frontend's interface exists only where a backend implements it.
    auto* call = dbus_message_new_method_call (portalName, portalPath, "org.freedesktop.DBus.Properties", "Get");
    const char* interface = shortcutsInterface;
    const char* property = "version";
    dbus_message_append_args (call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    auto* reply = bus.call (call, 5000);
    dbus_message_unref (call);
    if (reply == nullptr)
        return false;

    bool offered = false;
    DBusMessageIter args, variant;
    // Get wraps the property in a variant, so the number is one level down; any other shape leaves
    // the answer at false.
    if (dbus_message_iter_init (reply, &args) && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_VARIANT)
    {
        dbus_message_iter_recurse (&args, &variant);
        if (dbus_message_iter_get_arg_type (&variant) == DBUS_TYPE_UINT32)
        {
            dbus_uint32_t version = 0;
            dbus_message_iter_get_basic (&variant, &version);
            offered = version >= 1;
        }
    }
    dbus_message_unref (reply);
    return offered;
}

void PortalShortcuts::arm()
{
    // run() does not reset the stop flag itself, so a stop() that comes between the thread's start
    // and run() still counts. Calling this after the thread has started could erase such a stop.
    stopRequested = false;
    rebindRequested = false;
}

void PortalShortcuts::wakeRun()
{
    // The lock is held through wake(), so run() cannot destroy the connection in the middle of it:
    // its cleanup needs the same lock first.
    const std::lock_guard<std::mutex> lock (busLock);
    if (activeBus != nullptr)
        activeBus->wake();
}

void PortalShortcuts::rebind()
{
    // The flag is set before the wake, so the woken loop finds the reason and leaves its inner
    // wait.
    rebindRequested = true;
    wakeRun();
}

void PortalShortcuts::stop()
{
    // With no run() active the wake reaches nobody, but the flag stays set and makes the next
    // run() leave before it opens a session, unless arm() comes first.
    stopRequested = true;
    wakeRun();
}

bool PortalShortcuts::run (const ShortcutSource& source, const Activated& onActivated, const Bound& onBound)
{
    DBusSession bus;
    if (! bus.isOpen())
        return false;

    {
        // Published only once the connection is open; from here on other threads can wake it.
        const std::lock_guard<std::mutex> lock (busLock);
        activeBus = &bus;
    }
    // Declared after the bus and therefore destroyed before it, so on every return path the
    // pointer is null before the connection closes.
    struct Unregister
    {
        PortalShortcuts& owner;
        ~Unregister() { const std::lock_guard<std::mutex> lock (owner.busLock); owner.activeBus = nullptr; }
    } unregister { *this };

    // Subscribed before the first request goes out, since its Response can follow at once.
    bus.addMatch (std::string ("type='signal',interface='") + requestInterface + "',member='Response'");
    bus.addMatch (std::string ("type='signal',interface='") + shortcutsInterface + "',member='Activated'");

    Run session { bus, onActivated };
    bool first = true;

    while (! stopRequested)
    {
        // Cleared before source() is read, so a rebind() from here on sets the flag again and
        // leads to another round with the newer list. The wake that ended the last wait must go
        // too, or it would end the first wait of this round.
        rebindRequested = false;
        bus.clearWake();

        if (! session.createSession())
            return stopRequested || ! first;   // a first failure lets the caller fall back
        first = false;

        // The source is asked anew each round, on this thread, which is how a rebind picks up a
        // changed list.
        const auto response = session.bind (source());
        // A result cut short by a stop or rebind is not reported. Otherwise no answer means
        // failed, code 0 bound and any other code, such as 1, refused. After a refusal or failure
        // the loop below still waits, so rebind() can try again.
        if (onBound && ! stopRequested && ! rebindRequested)
            onBound (response.arrived ? (response.code == 0 ? BindResult::bound : BindResult::refused) : BindResult::failed,
                     response.shortcutIds);

        // Activations until a stop or a rebind wakes the wait.
        while (! stopRequested && ! rebindRequested)
            if (! bus.waitFor ([&] (DBusMessage* m) { return session.dispatch (m, {}, nullptr); }, -1)
                && ! dbus_connection_get_is_connected (bus.get()))
                return true;

        // Reached when a stop or a rebind ended the wait, so the old session is closed before a
        // new one is created. A lost connection returns above without this step, as no call could
        // get through.
        session.closeSession();
    }
    return true;
}
