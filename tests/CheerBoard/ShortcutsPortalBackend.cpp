/*
 * Runs a D-Bus service on its own thread and puts a real portal process in front of it. The
 * constructor orders the start: the thread takes the bus name, then the portal description file is
 * written, then the frontend process starts with that folder in its environment. serve() answers
 * the frontend's calls and records sessions, bindings and closes under the lock, notifying the
 * condition variable when a count grows. The test thread reads those records through the waiting
 * and counting methods. It sends nothing on the bus itself: press() queues an id and wakes the
 * serving thread, which emits the signal.
 */
#include "ShortcutsPortalBackend.h"
#include "Platform/DBusSession.h"

#include <dbus/dbus.h>

namespace
{
    constexpr const char* backendName = "org.freedesktop.impl.portal.desktop.zuvtest";
    constexpr const char* implInterface = "org.freedesktop.impl.portal.GlobalShortcuts";
    constexpr const char* implPath = "/org/freedesktop/portal/desktop";

    // Walks an array of (id, {key: value}) structs. An iterator past its last element reports an
    // invalid type, which ends both loops, so an empty array gives an empty list. For example
    // ("key-1", {description: "Big", preferred_trigger: "F1"}) becomes id "key-1", description
    // "Big" and trigger "F1".
    std::vector<ShortcutsPortalBackend::Binding> readShortcuts (DBusMessageIter* array)
    {
        std::vector<ShortcutsPortalBackend::Binding> list;
        DBusMessageIter item;
        dbus_message_iter_recurse (array, &item);
        while (dbus_message_iter_get_arg_type (&item) == DBUS_TYPE_STRUCT)
        {
            ShortcutsPortalBackend::Binding b;
            DBusMessageIter fields, dict;
            dbus_message_iter_recurse (&item, &fields);
            const char* id = nullptr;
            dbus_message_iter_get_basic (&fields, &id);
            // libdbus hands out a pointer into the message itself, so the text is copied into the
            // string here to outlive the message.
            b.id = id;
            dbus_message_iter_next (&fields);
            dbus_message_iter_recurse (&fields, &dict);
            while (dbus_message_iter_get_arg_type (&dict) == DBUS_TYPE_DICT_ENTRY)
            {
                DBusMessageIter entry;
                dbus_message_iter_recurse (&dict, &entry);
                const char* key = nullptr;
                dbus_message_iter_get_basic (&entry, &key);
                dbus_message_iter_next (&entry);
                const std::string k = key;
                // Keys other than these two are skipped, and a key that is not sent leaves its
                // field empty.
                if (k == "description")       b.description = DBusSession::variantText (&entry);
                if (k == "preferred_trigger") b.trigger = DBusSession::variantText (&entry);
                dbus_message_iter_next (&dict);
            }
            list.push_back (b);
            dbus_message_iter_next (&item);
        }
        return list;
    }

    /** (u 0, a{sv} results) where results may carry the bound shortcuts. */
    void replySuccess (DBusSession& bus, DBusMessage* call, const std::vector<ShortcutsPortalBackend::Binding>* shortcuts)
    {
        auto* reply = dbus_message_new_method_return (call);
        DBusMessageIter args, results;
        dbus_message_iter_init_append (reply, &args);
        // Response code 0 means success in the portal's backend protocol, so each binding asked
        // for counts as accepted.
        dbus_uint32_t code = 0;
        dbus_message_iter_append_basic (&args, DBUS_TYPE_UINT32, &code);
        dbus_message_iter_open_container (&args, DBUS_TYPE_ARRAY, "{sv}", &results);
        if (shortcuts != nullptr)
        {
            DBusMessageIter entry, variant, list;
            // libdbus wants a null signature for dictionary entries and structs, and the contained
            // type for arrays and variants. Containers must be closed from the inside out, each
            // against its own parent, or the message is malformed.
            dbus_message_iter_open_container (&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            const char* key = "shortcuts";
            dbus_message_iter_append_basic (&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container (&entry, DBUS_TYPE_VARIANT, "a(sa{sv})", &variant);
            dbus_message_iter_open_container (&variant, DBUS_TYPE_ARRAY, "(sa{sv})", &list);
            for (const auto& b : *shortcuts)
            {
                DBusMessageIter item;
                dbus_message_iter_open_container (&list, DBUS_TYPE_STRUCT, nullptr, &item);
                const char* id = b.id.c_str();
                dbus_message_iter_append_basic (&item, DBUS_TYPE_STRING, &id);
                // The trigger arrived as "preferred_trigger" and goes back as
                // "trigger_description": the backend grants exactly what was asked for.
                DBusSession::appendStringVardict (&item, { { "description", b.description },
                                                           { "trigger_description", b.trigger } });
                dbus_message_iter_close_container (&list, &item);
            }
            dbus_message_iter_close_container (&variant, &list);
            dbus_message_iter_close_container (&entry, &variant);
            dbus_message_iter_close_container (&results, &entry);
        }
        dbus_message_iter_close_container (&args, &results);
        bus.send (reply);
        // Drops the reference that creating the reply gave to this function.
        dbus_message_unref (reply);
    }
}

// Leaves isUp() false when a step fails, so a test has to check it before using the backend. The
// destructor copes with a start that stopped halfway.
ShortcutsPortalBackend::ShortcutsPortalBackend()
{
    if (! bus.isUp())
        return;

    thread = std::thread ([this] { serve(); });
    {
        std::unique_lock<std::mutex> l (lock);
        // Three ends are possible: the name is owned and the start goes on, serve() reported
        // failure through stopping, or ten seconds passed. The last two return here without a
        // frontend.
        if (! changed.wait_for (l, std::chrono::seconds (10), [this] { return named || stopping; }) || ! named)
            return;
    }

    auto portals = bus.folder().getChildFile ("portals");
    portals.createDirectory();
    // Written before the frontend starts, because the portal reads its backend descriptions from
    // this folder. UseIn has to match the XDG_CURRENT_DESKTOP value set below for this backend to
    // be picked.
    portals.getChildFile ("zuvtest.portal").replaceWithText (
        "[portal]\nDBusName=" + juce::String (backendName) + "\nInterfaces=" + implInterface + ";\nUseIn=zuvtest\n");

    juce::StringPairArray environment;
    environment.set ("XDG_DESKTOP_PORTAL_DIR", portals.getFullPathName());
    environment.set ("XDG_CURRENT_DESKTOP", "zuvtest");
    frontend = std::make_unique<ProgramProcess> (juce::StringArray { "/usr/libexec/xdg-desktop-portal", "--replace" },
                                                 environment);
    up = PrivateSessionBus::waitForName ("org.freedesktop.portal.Desktop");
}

// The frontend goes first, while the thread can still answer it. The wake is sent under the lock
// because serve() clears serverBus under the same lock before its connection is destroyed, so the
// pointer cannot dangle here.
ShortcutsPortalBackend::~ShortcutsPortalBackend()
{
    frontend = nullptr;
    {
        const std::lock_guard<std::mutex> l (lock);
        stopping = true;
        if (serverBus != nullptr)
            serverBus->wake();
    }
    if (thread.joinable())
        thread.join();
}

// The count is cumulative since construction, not since the last call: after one rebind a test
// waits for 2. The latest shortcuts are copied out on a timeout too, so the return value tells
// whether they are the awaited ones.
bool ShortcutsPortalBackend::waitForBindings (int count, std::vector<Binding>& latest, int timeoutMs)
{
    std::unique_lock<std::mutex> l (lock);
    const bool reached = changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return binds >= count; });
    latest = latestBinding;
    return reached;
}

int ShortcutsPortalBackend::bindCount()
{
    const std::lock_guard<std::mutex> l (lock);
    return binds;
}

int ShortcutsPortalBackend::closedSessions()
{
    const std::lock_guard<std::mutex> l (lock);
    return closes;
}

// Returns before the signal is sent. The id is not checked against the binding, and the session is
// chosen when the queue is drained, so a CreateSession must have come first.
void ShortcutsPortalBackend::press (const std::string& shortcutId)
{
    const std::lock_guard<std::mutex> l (lock);
    pendingPresses.push_back (shortcutId);
    if (serverBus != nullptr)
        serverBus->wake();
}

// Thread body. The connection lives on this stack, and serverBus points to it from the moment the
// name is owned until just before the return.
void ShortcutsPortalBackend::serve()
{
    DBusSession server;
    {
        DBusError error;
        dbus_error_init (&error);
        // Without queueing, the request either makes this connection the owner at once or fails;
        // it never waits behind another owner.
        const bool owned = server.isOpen()
                        && dbus_bus_request_name (server.get(), backendName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error)
                               == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free (&error);

        const std::lock_guard<std::mutex> l (lock);
        named = owned;
        serverBus = owned ? &server : nullptr;
        // Ends the constructor's wait immediately instead of letting it run its ten seconds.
        if (! owned)
            stopping = true;
        changed.notify_all();
        if (! owned)
            return;
    }

    auto handle = [&] (DBusMessage* m) {
        if (dbus_message_get_type (m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return false;

        // Both getters may return null, the interface being optional in a method call, and a
        // std::string must not be built from null.
        const std::string member = dbus_message_get_member (m) != nullptr ? dbus_message_get_member (m) : "";
        const std::string interface = dbus_message_get_interface (m) != nullptr ? dbus_message_get_interface (m) : "";
        DBusMessageIter args;
        dbus_message_iter_init (m, &args);

        if (interface == implInterface && member == "CreateSession")
        {
            const char *request = nullptr, *session = nullptr;
            // The first argument is the request handle and the second the session handle; the
            // session path is kept for addressing Activated.
            dbus_message_iter_get_basic (&args, &request);
            dbus_message_iter_next (&args);
            dbus_message_iter_get_basic (&args, &session);
            {
                const std::lock_guard<std::mutex> l (lock);
                latestSession = session;
            }
            replySuccess (server, m, nullptr);
        }
        else if (interface == implInterface && member == "BindShortcuts")
        {
            // Skips the request and session handles to reach the shortcut array.
            dbus_message_iter_next (&args);
            dbus_message_iter_next (&args);
            auto shortcuts = readShortcuts (&args);
            // The reply goes out before the count is raised, so a test released by
            // waitForBindings() knows the backend has already answered.
            replySuccess (server, m, &shortcuts);
            const std::lock_guard<std::mutex> l (lock);
            latestBinding = shortcuts;
            ++binds;
            changed.notify_all();
        }
        else if (interface == implInterface && member == "ListShortcuts")
        {
            std::vector<Binding> copy;
            {
                const std::lock_guard<std::mutex> l (lock);
                copy = latestBinding;
            }
            replySuccess (server, m, &copy);
        }
        else if (interface == "org.freedesktop.impl.portal.Session" && member == "Close")
        {
            auto* reply = dbus_message_new_method_return (m);
            server.send (reply);
            dbus_message_unref (reply);
            // The lock is taken after the reply is sent, and latestSession is left alone: a newer
            // session may already have replaced the closed one.
            const std::lock_guard<std::mutex> l (lock);
            ++closes;
            changed.notify_all();
        }
        else if (interface == "org.freedesktop.DBus.Properties")
        {
            // version 1 of the backend interface
            auto* reply = dbus_message_new_method_return (m);
            DBusMessageIter out;
            dbus_message_iter_init_append (reply, &out);
            // Get answers 1 whatever property is named; other members of the interface receive an
            // empty dictionary.
            if (member == "Get")
                DBusSession::appendVariantInt (&out, 1);
            else
            {
                DBusMessageIter dict;
                dbus_message_iter_open_container (&out, DBUS_TYPE_ARRAY, "{sv}", &dict);
                dbus_message_iter_close_container (&out, &dict);
            }
            server.send (reply);
            dbus_message_unref (reply);
        }
        else
        {
            auto* reply = dbus_message_new_error (m, DBUS_ERROR_UNKNOWN_METHOD, "not in the test backend");
            server.send (reply);
            dbus_message_unref (reply);
        }
        return false;
    };

    for (;;)
    {
        server.waitFor (handle, -1);
        // Cleared before the queue is read. A press that arrives in between is drained now and
        // costs one empty round later; clearing after the drain could lose its wake and leave it
        // waiting.
        server.clearWake();

        std::deque<std::string> presses;
        std::string session;
        {
            const std::lock_guard<std::mutex> l (lock);
            if (stopping)
            {
                serverBus = nullptr;
                return;
            }
            // Swapping empties the shared queue in one step, so the signals are built and sent
            // without holding the lock. Several presses queued before one wake go out together, in
            // order.
            presses.swap (pendingPresses);
            session = latestSession;
        }

        for (const auto& id : presses)
        {
            auto* signal = dbus_message_new_signal (implPath, implInterface, "Activated");
            DBusMessageIter args, options;
            dbus_message_iter_init_append (signal, &args);
            const char* s = session.c_str();
            const char* i = id.c_str();
            dbus_uint64_t timestamp = 1;
            // Activated carries the session path, the shortcut id, a timestamp and an options
            // dictionary, in that order. The timestamp is a fixed value and the options stay
            // empty.
            dbus_message_iter_append_basic (&args, DBUS_TYPE_OBJECT_PATH, &s);
            dbus_message_iter_append_basic (&args, DBUS_TYPE_STRING, &i);
            dbus_message_iter_append_basic (&args, DBUS_TYPE_UINT64, &timestamp);
            dbus_message_iter_open_container (&args, DBUS_TYPE_ARRAY, "{sv}", &options);
            dbus_message_iter_close_container (&args, &options);
            server.send (signal);
            dbus_message_unref (signal);
        }
    }
}
