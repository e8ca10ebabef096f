/*
 * Puts a tray icon with a menu on the session bus and answers the desktop's questions about it.
 * The constructor starts one thread that runs serve(), which claims a bus name, registers with the
 * watcher and then handles incoming calls until the destructor stops it. Replies are built from
 * the stored appearance by the append helpers, and clicks come back through the callbacks, which
 * therefore run on that thread. The lock guards the pointer to the thread's connection and the
 * start-up flags, and the waiting methods sleep on the condition variable that goes with it.
 */
#include "Platform/StatusNotifierItem.h"
#include "Platform/DBusSession.h"

#include <dbus/dbus.h>

#include <unistd.h>

namespace
{
    // Serves both as the bus name the call is addressed to and as the interface of the method
    // called there.
    constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
    constexpr const char* watcherPath = "/StatusNotifierWatcher";
    constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
    // The node text given for "/" in handleCall spells this path and menuPath again without the
    // slash, so a change here must be made there too.
    constexpr const char* itemPath = "/StatusNotifierItem";
    constexpr const char* menuInterface = "com.canonical.dbusmenu";
    constexpr const char* menuPath = "/MenuBar";
    constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

    // One text is handed out for both object paths, though handleCall answers each interface on
    // its own path only. The property types listed must agree with the signatures written by
    // appendItemProperty and appendMenuProperty, and the names with the two name arrays below.
    constexpr const char* introspection =
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>"
        "<interface name=\"org.kde.StatusNotifierItem\">"
        "<property name=\"Category\" type=\"s\" access=\"read\"/><property name=\"Id\" type=\"s\" access=\"read\"/>"
        "<property name=\"Title\" type=\"s\" access=\"read\"/><property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"WindowId\" type=\"i\" access=\"read\"/><property name=\"IconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
        "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/><property name=\"Menu\" type=\"o\" access=\"read\"/>"
        "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/><arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/><signal name=\"NewStatus\"><arg type=\"s\"/></signal>"
        "</interface>"
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/><property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/><property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/><arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/><arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/></method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/><arg type=\"ai\" direction=\"out\"/></method>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
        "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/><arg type=\"a(ias)\"/></signal>"
        "</interface>"
        "<interface name=\"org.freedesktop.DBus.Introspectable\"><method name=\"Introspect\"><arg type=\"s\" direction=\"out\"/></method></interface>"
        "<interface name=\"org.freedesktop.DBus.Properties\">"
        "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
        "</interface></node>";

    using Appearance = StatusNotifierItem::Appearance;

    // libdbus wants the address of a char pointer for a string, hence the local variable. The text
    // is copied into the message, so a temporary may be passed; it must be valid UTF-8.
    void appendString (DBusMessageIter* into, const std::string& text)
    {
        const char* t = text.c_str();
        dbus_message_iter_append_basic (into, DBUS_TYPE_STRING, &t);
    }

    // Writes the array of (width, height, bytes) structs that IconPixmap and ToolTip share. With
    // no icons it still writes an empty array, because the surrounding signature demands one.
    void appendPixmaps (DBusMessageIter* into, const std::vector<Appearance::Pixmap>& icons)
    {
        DBusMessageIter array;
        dbus_message_iter_open_container (into, DBUS_TYPE_ARRAY, "(iiay)", &array);
        for (const auto& icon : icons)
        {
            DBusMessageIter item, bytes;
            dbus_message_iter_open_container (&array, DBUS_TYPE_STRUCT, nullptr, &item);
            // Copied into 32-bit variables because libdbus reads exactly four bytes from the
            // address it is given.
            dbus_int32_t w = icon.width, h = icon.height;
            dbus_message_iter_append_basic (&item, DBUS_TYPE_INT32, &w);
            dbus_message_iter_append_basic (&item, DBUS_TYPE_INT32, &h);
            dbus_message_iter_open_container (&item, DBUS_TYPE_ARRAY, "y", &bytes);
            const unsigned char* data = icon.argb.data();
            // The length comes from the vector and not from width and height, so whoever fills a
            // Pixmap must keep them in step: at four bytes per pixel, 22 by 22 takes 1936 bytes.
            dbus_message_iter_append_fixed_array (&bytes, DBUS_TYPE_BYTE, &data, (int) icon.argb.size());
            // Containers must be closed innermost first, and the parent iterator may not be used
            // while a child is open.
            dbus_message_iter_close_container (&item, &bytes);
            dbus_message_iter_close_container (&array, &item);
        }
        dbus_message_iter_close_container (into, &array);
    }

    /** Writes one property of the item as a variant; false for a name it lacks. */
    bool appendItemProperty (DBusMessageIter* into, const std::string& name, const Appearance& a)
    {
        // A known name writes exactly one variant and an unknown one writes nothing. Get relies on
        // the second to drop its half-built reply, GetAll on the first to complete each dictionary
        // entry.
        if (name == "Category")  { DBusSession::appendVariantString (into, "s", "ApplicationStatus"); return true; }
        if (name == "Id")        { DBusSession::appendVariantString (into, "s", a.id); return true; }
        if (name == "Title")     { DBusSession::appendVariantString (into, "s", a.title); return true; }
        if (name == "Status")    { DBusSession::appendVariantString (into, "s", "Active"); return true; }
        if (name == "IconName")  { DBusSession::appendVariantString (into, "s", ""); return true; }
        // Typed as an object path, "o", not as a string; this is how a host finds the menu object.
        if (name == "Menu")      { DBusSession::appendVariantString (into, "o", menuPath); return true; }
        if (name == "WindowId")  { DBusSession::appendVariantInt (into, 0); return true; }
        // False tells hosts that the item is more than a menu, so that a click is sent as
        // Activate.
        if (name == "ItemIsMenu"){ DBusSession::appendVariantBool (into, false); return true; }
        if (name == "IconPixmap")
        {
            DBusMessageIter variant;
            dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, "a(iiay)", &variant);
            appendPixmaps (&variant, a.icons);
            dbus_message_iter_close_container (into, &variant);
            return true;
        }
        if (name == "ToolTip")
        {
            DBusMessageIter variant, tip;
            // The struct's fields have a fixed order: icon name, pixmaps, title, descriptive text.
            // The tooltip travels as the title.
            dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &variant);
            dbus_message_iter_open_container (&variant, DBUS_TYPE_STRUCT, nullptr, &tip);
            appendString (&tip, "");
            appendPixmaps (&tip, {});
            appendString (&tip, a.tooltip);
            appendString (&tip, "");
            dbus_message_iter_close_container (&variant, &tip);
            dbus_message_iter_close_container (into, &variant);
            return true;
        }
        return false;
    }

    // What GetAll sends. Each name must be one that appendItemProperty knows, or its dictionary
    // entry would have a key without a value. A new property belongs here, in that function and in
    // the introspection text.
    constexpr const char* itemPropertyNames[] = { "Category", "Id", "Title", "Status", "WindowId", "IconName",
                                                  "IconPixmap", "ToolTip", "ItemIsMenu", "Menu" };

    // The menu object's counterpart of appendItemProperty, with the same contract: one variant and
    // true, or nothing and false. It needs no Appearance, as the values are constant.
    bool appendMenuProperty (DBusMessageIter* into, const std::string& name)
    {
        if (name == "Version")       { DBusMessageIter v; dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, "u", &v);
                                       dbus_uint32_t version = 3; dbus_message_iter_append_basic (&v, DBUS_TYPE_UINT32, &version);
                                       dbus_message_iter_close_container (into, &v); return true; }
        if (name == "TextDirection") { DBusSession::appendVariantString (into, "s", "ltr"); return true; }
        if (name == "Status")        { DBusSession::appendVariantString (into, "s", "normal"); return true; }
        // An empty list still needs its full nesting, an "as" array inside a variant, for the type
        // to be right.
        if (name == "IconThemePath") { DBusMessageIter v, list; dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, "as", &v);
                                       dbus_message_iter_open_container (&v, DBUS_TYPE_ARRAY, "s", &list);
                                       dbus_message_iter_close_container (&v, &list);
                                       dbus_message_iter_close_container (into, &v); return true; }
        return false;
    }

    // Must match the names appendMenuProperty knows, for the same reason as the item's list.
    constexpr const char* menuPropertyNames[] = { "Version", "TextDirection", "Status", "IconThemePath" };

    // Builds the a{sv} dictionary of a GetAll reply: for each name the key, then whatever append
    // writes, which has to be exactly one variant. The result of append is not looked at.
    template <typename Names, typename Append>
    void appendAll (DBusMessageIter* into, const Names& names, Append&& append)
    {
        DBusMessageIter dict;
        dbus_message_iter_open_container (into, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const char* name : names)
        {
            DBusMessageIter entry;
            dbus_message_iter_open_container (&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            appendString (&entry, name);
            append (&entry, name);
            dbus_message_iter_close_container (&dict, &entry);
        }
        dbus_message_iter_close_container (into, &dict);
    }

    /** A menu entry's properties: the root only says it has a submenu. */
    void appendEntryProperties (DBusMessageIter* into, const StatusNotifierItem::MenuItem* item)
    {
        DBusMessageIter dict, entry;
        dbus_message_iter_open_container (into, DBUS_TYPE_ARRAY, "{sv}", &dict);
        // Opens an entry, writes the key and lets the given function write the variant. The calls
        // share one entry iterator, which works because each closes its entry before the next
        // opens one.
        auto add = [&] (const char* key, auto&& value) {
            dbus_message_iter_open_container (&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            appendString (&entry, key);
            value (&entry);
            dbus_message_iter_close_container (&dict, &entry);
        };
        // Null stands for the root, which is not in the menu vector; callers pass on the result of
        // findItem for id 0.
        if (item == nullptr)
            add ("children-display", [] (DBusMessageIter* i) { DBusSession::appendVariantString (i, "s", "submenu"); });
        else
        {
            add ("label", [&] (DBusMessageIter* i) { DBusSession::appendVariantString (i, "s", item->label); });
            add ("enabled", [] (DBusMessageIter* i) { DBusSession::appendVariantBool (i, true); });
            add ("visible", [] (DBusMessageIter* i) { DBusSession::appendVariantBool (i, true); });
        }
        dbus_message_iter_close_container (into, &dict);
    }

    // Writes one node of the menu tree as (id, properties, children) and calls itself for each
    // child. Children are passed a null list, so the tree is one level deep: entries 1 and 2 give
    // a root 0 holding nodes 1 and 2, both with empty child arrays.
    void appendLayout (DBusMessageIter* into, int id, const StatusNotifierItem::MenuItem* item,
                       const std::vector<StatusNotifierItem::MenuItem>* children)
    {
        DBusMessageIter node, list;
        dbus_message_iter_open_container (into, DBUS_TYPE_STRUCT, nullptr, &node);
        dbus_int32_t i = id;
        dbus_message_iter_append_basic (&node, DBUS_TYPE_INT32, &i);
        appendEntryProperties (&node, item);
        // Opened even when there are no children, since the node's signature always ends in an
        // array.
        dbus_message_iter_open_container (&node, DBUS_TYPE_ARRAY, "v", &list);
        if (children != nullptr)
            for (const auto& child : *children)
            {
                // The child array is declared as "av", so each child node has to be wrapped in a
                // variant of its own.
                DBusMessageIter variant;
                dbus_message_iter_open_container (&list, DBUS_TYPE_VARIANT, "(ia{sv}av)", &variant);
                appendLayout (&variant, child.id, &child, nullptr);
                dbus_message_iter_close_container (&list, &variant);
            }
        dbus_message_iter_close_container (&node, &list);
        dbus_message_iter_close_container (into, &node);
    }

    // Returns the first entry with this id, or null. The pointer goes into the appearance's own
    // vector and lasts as long as that is unchanged. Callers take 0 to be the root, so menu
    // entries need ids other than 0.
    const StatusNotifierItem::MenuItem* findItem (const Appearance& a, int id)
    {
        for (const auto& item : a.menu)
            if (item.id == id)
                return &item;
        return nullptr;
    }

    // Collects the integers of an array argument; an argument of another type gives an empty
    // result. The loop also ends at the array's end, where libdbus reports an invalid type instead
    // of an integer.
    std::vector<int> readIntArray (DBusMessageIter* array)
    {
        std::vector<int> values;
        if (dbus_message_iter_get_arg_type (array) != DBUS_TYPE_ARRAY)
            return values;
        DBusMessageIter element;
        dbus_message_iter_recurse (array, &element);
        while (dbus_message_iter_get_arg_type (&element) == DBUS_TYPE_INT32)
        {
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic (&element, &v);
            values.push_back (v);
            dbus_message_iter_next (&element);
        }
        return values;
    }
}

// For process 4321 the name is "org.kde.StatusNotifierItem-4321-1". The last number is fixed, so
// two items alive in one process would ask for the same name and the second would fail to start.
StatusNotifierItem::StatusNotifierItem (Appearance a, Callbacks c)
    : appearance (std::move (a)), callbacks (std::move (c)),
      serviceName ("org.kde.StatusNotifierItem-" + std::to_string (getpid()) + "-1")
{
    // Started in the body and not in the initialiser list, so that every member serve() uses has
    // been constructed by then.
    thread = std::thread ([this] { serve(); });
}

// Must not run inside a callback: those are called on the serving thread, which cannot join
// itself.
StatusNotifierItem::~StatusNotifierItem()
{
    {
        // The flag is set before the wake-up, so the loop finds it when its wait ends. The pointer
        // is null if the name was not obtained or the thread has already left its loop; holding
        // the lock keeps the session alive during wake().
        const std::lock_guard<std::mutex> l (lock);
        stopping = true;
        if (bus != nullptr)
            bus->wake();
    }
    // Outside the lock, because serve() takes it once more on its way out and would otherwise wait
    // for us while we wait for it.
    thread.join();
}

// Asks the bus over a short-lived connection of its own, so it touches none of the serving
// thread's state. It blocks for the bus's answer; no connection or a failed query counts as no
// watcher.
bool StatusNotifierItem::isWatcherPresent()
{
    DBusSession session;
    if (! session.isOpen())
        return false;
    DBusError error;
    dbus_error_init (&error);
    const bool present = dbus_bus_name_has_owner (session.get(), watcherName, &error);
    dbus_error_free (&error);
    return present;
}

// Blocks without a time limit until serve() has either obtained the bus name or given up. True
// says only that the item can be called, not that a watcher has accepted it.
bool StatusNotifierItem::waitUntilServing()
{
    std::unique_lock<std::mutex> l (lock);
    started.wait (l, [this] { return serving || failed; });
    return serving;
}

// Returns early on success or when serving failed. A watcher that refuses, or is absent, does not
// set failed, so then the wait lasts its full time and gives false. A true result can become
// outdated when the watcher leaves.
bool StatusNotifierItem::waitUntilRegistered (int timeoutMs)
{
    std::unique_lock<std::mutex> l (lock);
    return started.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return registered.load() || failed; })
        && registered;
}

// The thread's whole life. The session is a local variable that other threads reach only through
// bus, under the lock.
void StatusNotifierItem::serve()
{
    DBusSession session;
    {
        DBusError error;
        dbus_error_init (&error);
        // With DO_NOT_QUEUE a name already taken is reported at once instead of putting us in line
        // for it, and any reply but primary owner counts as failure. An unopened session ends the
        // expression before it is used.
        const bool owned = session.isOpen()
                        && dbus_bus_request_name (session.get(), serviceName.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error)
                               == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free (&error);

        // All flags change in one locked step, so a waiter sees either serving or failed, never
        // neither after the notification. On failure bus stays null and the destructor has nothing
        // to wake.
        const std::lock_guard<std::mutex> l (lock);
        bus = owned ? &session : nullptr;
        serving = owned;
        failed = ! owned;
        started.notify_all();
        if (! owned)
            return;
    }

    // Added before the first registration, so that a watcher starting in between is still noticed.
    // The arg0 condition keeps out owner changes of other names.
    session.addMatch (std::string ("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='")
                      + watcherName + "'");

    // Serial 0 is never given to a message, so no reply matches before the first call is sent.
    // Each registration overwrites it, and a late answer to an earlier one is then ignored.
    dbus_uint32_t registrationSerial = 0;
    auto registerWithWatcher = [&] {
        auto* call = dbus_message_new_method_call (watcherName, watcherPath, watcherName, "RegisterStatusNotifierItem");
        const char* name = serviceName.c_str();
        dbus_message_append_args (call, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        // Not waited for: a watcher may ask for our properties before it answers.
        dbus_connection_send (session.get(), call, &registrationSerial);
        dbus_connection_flush (session.get());
        // The connection holds its own reference to a queued message, so ours can be dropped right
        // away.
        dbus_message_unref (call);
    };
    // Records a change of registration and tells the waiters and the callback. Repeats return
    // early, so watcherChanged hears only real changes. It is called after the lock is released,
    // which lets it use methods that take the lock, such as waitUntilServing().
    auto setRegistered = [&] (bool now) {
        {
            const std::lock_guard<std::mutex> l (lock);
            if (registered.exchange (now) == now)
                return;
            started.notify_all();
        }
        if (callbacks.watcherChanged)
            callbacks.watcherChanged (now);
    };

    // Answers a call with whatever fill appends; the values must come in the order and types of
    // the method's out arguments. A fill that does nothing gives an empty reply, which a method
    // without results still owes its caller.
    auto reply = [&] (DBusMessage* call, auto&& fill) {
        auto* r = dbus_message_new_method_return (call);
        DBusMessageIter args;
        dbus_message_iter_init_append (r, &args);
        fill (&args);
        session.send (r);
        dbus_message_unref (r);
    };
    auto replyError = [&] (DBusMessage* call, const char* name) {
        auto* r = dbus_message_new_error (call, name, "not offered");
        session.send (r);
        dbus_message_unref (r);
    };

    // Sorts a call by path, interface and member. Every branch sends exactly one answer, and what
    // matches none reaches the unknown-method error at the end, so no caller is left waiting for
    // its timeout.
    auto handleCall = [&] (DBusMessage* m) {
        // libdbus returns null for an absent header field, and the interface is optional in a
        // method call; a std::string must not be built from null.
        const std::string member = dbus_message_get_member (m) != nullptr ? dbus_message_get_member (m) : "";
        const std::string interface = dbus_message_get_interface (m) != nullptr ? dbus_message_get_interface (m) : "";
        const std::string path = dbus_message_get_path (m) != nullptr ? dbus_message_get_path (m) : "";
        const bool onItem = path == itemPath, onMenu = path == menuPath;
        DBusMessageIter args;
        dbus_message_iter_init (m, &args);

        // Tested by member alone and ahead of the interfaces, so it also works for a call that
        // names no interface. The root path lists the two child nodes, which lets bus browsers
        // find them.
        if (member == "Introspect" && (onItem || onMenu || path == "/"))
            return reply (m, [&] (DBusMessageIter* out) {
                appendString (out, path == "/" ? "<node><node name=\"StatusNotifierItem\"/><node name=\"MenuBar\"/></node>" : introspection);
            });

        if (interface == propertiesInterface && (onItem || onMenu))
        {
            const char* iface = nullptr;
            const char* name = nullptr;
            // The object path decides which set of properties is searched. The reply is begun
            // before the name is known to exist; for an unknown name it is discarded unsent and an
            // error goes out in its place.
            if (member == "Get" && dbus_message_get_args (m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            {
                DBusMessage* r = dbus_message_new_method_return (m);
                DBusMessageIter out;
                dbus_message_iter_init_append (r, &out);
                const bool known = onItem ? appendItemProperty (&out, name, appearance) : appendMenuProperty (&out, name);
                if (known)
                    session.send (r);
                dbus_message_unref (r);
                if (! known)
                    replyError (m, DBUS_ERROR_UNKNOWN_PROPERTY);
                return;
            }
            if (member == "GetAll")
                return reply (m, [&] (DBusMessageIter* out) {
                    if (onItem)
                        appendAll (out, itemPropertyNames, [&] (DBusMessageIter* e, const char* n) { appendItemProperty (e, n, appearance); });
                    else
                        appendAll (out, menuPropertyNames, [&] (DBusMessageIter* e, const char* n) { appendMenuProperty (e, n); });
                });
            // Reached by Set, as no property can be written, and by a Get whose arguments are not
            // two strings.
            return replyError (m, DBUS_ERROR_PROPERTY_READ_ONLY);
        }

        if (onItem && interface == itemInterface)
        {
            // Answered before the callback runs, so the host does not wait for what the click sets
            // off. Other members, such as Scroll or ContextMenu, are acknowledged and have no
            // effect.
            reply (m, [] (DBusMessageIter*) {});
            if (member == "Activate" && callbacks.activated)
                callbacks.activated();
            return;
        }

        if (onMenu && interface == menuInterface)
        {
            if (member == "GetLayout")
            {
                dbus_int32_t parent = 0;
                dbus_message_iter_get_basic (&args, &parent);
                // For parent 0 this is null, which marks the root for appendEntryProperties; null
                // for any other id means an unknown entry and is refused.
                const auto* item = findItem (appearance, parent);
                if (parent != 0 && item == nullptr)
                    return replyError (m, DBUS_ERROR_INVALID_ARGS);
                return reply (m, [&] (DBusMessageIter* out) {
                    // A constant, which suits a menu that stays the same. Code that changed the
                    // menu would have to raise it and emit LayoutUpdated for hosts to fetch it
                    // again.
                    dbus_uint32_t revision = 1;
                    dbus_message_iter_append_basic (out, DBUS_TYPE_UINT32, &revision);
                    // Parent 0 yields the root with all entries; parent 3 yields entry 3 alone,
                    // with no children.
                    appendLayout (out, parent, item, parent == 0 ? &appearance.menu : nullptr);
                });
            }
            if (member == "GetGroupProperties")
            {
                const auto ids = readIntArray (&args);
                return reply (m, [&] (DBusMessageIter* out) {
                    DBusMessageIter list;
                    dbus_message_iter_open_container (out, DBUS_TYPE_ARRAY, "(ia{sv})", &list);
                    for (const int id : ids)
                    {
                        const auto* item = findItem (appearance, id);
                        // Unknown ids are left out and do not fail the whole request: for 0, 2 and
                        // 99 in a menu without 99, the reply describes 0 and 2.
                        if (id != 0 && item == nullptr)
                            continue;
                        DBusMessageIter entry;
                        dbus_message_iter_open_container (&list, DBUS_TYPE_STRUCT, nullptr, &entry);
                        dbus_int32_t i = id;
                        dbus_message_iter_append_basic (&entry, DBUS_TYPE_INT32, &i);
                        appendEntryProperties (&entry, item);
                        dbus_message_iter_close_container (&list, &entry);
                    }
                    dbus_message_iter_close_container (out, &list);
                });
            }
            if (member == "GetProperty")
            {
                dbus_int32_t id = 0;
                const char* name = nullptr;
                const auto* item = dbus_message_get_args (m, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)
                                   ? findItem (appearance, id) : nullptr;
                // If the arguments could not be read, item is null and the test ends before name,
                // perhaps null too, is used. Only labels are offered here, so the root, which has
                // none, gets the error.
                if (item == nullptr || std::string (name) != "label")
                    return replyError (m, DBUS_ERROR_INVALID_ARGS);
                return reply (m, [&] (DBusMessageIter* out) { DBusSession::appendVariantString (out, "s", item->label); });
            }
            if (member == "Event" || member == "EventGroup")
            {
                // Both forms of the call are brought into one list of id and kind, so that the
                // clicks are handled in one place below.
                std::vector<std::pair<int, std::string>> events;
                if (member == "Event")
                {
                    dbus_int32_t id = 0;
                    const char* kind = nullptr;
                    dbus_message_iter_get_basic (&args, &id);
                    if (dbus_message_iter_next (&args) && dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_STRING)
                        dbus_message_iter_get_basic (&args, &kind);
                    events.emplace_back (id, kind != nullptr ? kind : "");
                }
                else if (dbus_message_iter_get_arg_type (&args) == DBUS_TYPE_ARRAY)
                {
                    DBusMessageIter list;
                    dbus_message_iter_recurse (&args, &list);
                    // Each struct is (id, kind, data, timestamp); the last two are not read.
                    while (dbus_message_iter_get_arg_type (&list) == DBUS_TYPE_STRUCT)
                    {
                        DBusMessageIter fields;
                        dbus_message_iter_recurse (&list, &fields);
                        dbus_int32_t id = 0;
                        const char* kind = nullptr;
                        dbus_message_iter_get_basic (&fields, &id);
                        dbus_message_iter_next (&fields);
                        dbus_message_iter_get_basic (&fields, &kind);
                        events.emplace_back (id, kind != nullptr ? kind : "");
                        dbus_message_iter_next (&list);
                    }
                }
                // EventGroup promises an integer array as its result, so an empty one is written;
                // Event has no results.
                reply (m, [&] (DBusMessageIter* out) {
                    if (member == "EventGroup")
                    {
                        DBusMessageIter errors;
                        dbus_message_iter_open_container (out, DBUS_TYPE_ARRAY, "i", &errors);
                        dbus_message_iter_close_container (out, &errors);
                    }
                });
                // After the reply, so a slow callback does not hold up the host, though no other
                // call is answered until it returns. With entry 2 but no entry 9, the events (2,
                // "hovered"), (2, "clicked") and (9, "clicked") lead to a single menuChosen (2).
                for (const auto& [id, kind] : events)
                    if (kind == "clicked" && findItem (appearance, id) != nullptr && callbacks.menuChosen)
                        callbacks.menuChosen (id);
                return;
            }
            // False says that the menu needs no new fetch before it is opened.
            if (member == "AboutToShow")
                return reply (m, [] (DBusMessageIter* out) { dbus_bool_t no = FALSE; dbus_message_iter_append_basic (out, DBUS_TYPE_BOOLEAN, &no); });
            if (member == "AboutToShowGroup")
                return reply (m, [] (DBusMessageIter* out) {
                    // The method has two out arguments, both integer arrays, and both must be
                    // present even when empty.
                    for (int i = 0; i < 2; ++i)
                    {
                        DBusMessageIter list;
                        dbus_message_iter_open_container (out, DBUS_TYPE_ARRAY, "i", &list);
                        dbus_message_iter_close_container (out, &list);
                    }
                });
        }

        replyError (m, DBUS_ERROR_UNKNOWN_METHOD);
    };

    // Receives each message from the session's wait loop. Besides calls, only the answer to our
    // own registration and the watcher's owner changes matter; the rest is ignored.
    auto handle = [&] (DBusMessage* m) {
        switch (dbus_message_get_type (m))
        {
            case DBUS_MESSAGE_TYPE_METHOD_CALL:
                handleCall (m);
                break;
            case DBUS_MESSAGE_TYPE_METHOD_RETURN:
                if (dbus_message_get_reply_serial (m) == registrationSerial)
                    setRegistered (true);
                break;
            // Also what the bus sends when nobody owns the watcher's name. The item then goes on
            // serving, and the signal below brings the next attempt.
            case DBUS_MESSAGE_TYPE_ERROR:
                if (dbus_message_get_reply_serial (m) == registrationSerial)
                    setRegistered (false);
                break;
            case DBUS_MESSAGE_TYPE_SIGNAL:
                if (dbus_message_is_signal (m, "org.freedesktop.DBus", "NameOwnerChanged"))
                {
                    const char *n = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
                    if (dbus_message_get_args (m, nullptr, DBUS_TYPE_STRING, &n, DBUS_TYPE_STRING, &oldOwner,
                                               DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID))
                    {
                        // The new owner is empty when the name was given up. A watcher that
                        // restarts thus causes two signals: the first marks us unregistered, the
                        // second registers us again.
                        if (newOwner != nullptr && *newOwner != 0)
                            registerWithWatcher();   // a new watcher knows nothing of us
                        else
                            setRegistered (false);
                    }
                }
                break;
            default:
                break;
        }
        return false;
    };

    registerWithWatcher();
    // A wait that returns false does not end the loop by itself; the connection must be lost as
    // well. Otherwise the loop runs until the destructor sets stopping.
    while (! stopping)
        if (! session.waitFor (handle, -1) && ! dbus_connection_get_is_connected (session.get()))
            break;

    // Cleared while the session still exists. The guard is declared later than the session and so
    // is released before it is destroyed, which means the destructor can never wake a dead
    // connection.
    const std::lock_guard<std::mutex> l (lock);
    bus = nullptr;
}
