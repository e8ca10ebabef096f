#include "support/NotifierWatcher.h"
#include "Platform/DBusSession.h"

#include <dbus/dbus.h>

namespace
{
    constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
}

NotifierWatcher::NotifierWatcher()
{
    thread = std::thread ([this] { serve(); });
    std::unique_lock<std::mutex> l (lock);
    changed.wait (l, [this] { return ready; });
}

NotifierWatcher::~NotifierWatcher()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        stopping = true;
        if (bus != nullptr)
            bus->wake();
    }
    thread.join();
}

std::vector<std::string> NotifierWatcher::waitForItems (size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> l (lock);
    changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return items.size() >= count; });
    return items;
}

void NotifierWatcher::serve()
{
    DBusSession session;
    {
        DBusError error;
        dbus_error_init (&error);
        const bool owned = session.isOpen()
                        && dbus_bus_request_name (session.get(), watcherName, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error)
                               == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        dbus_error_free (&error);
        const std::lock_guard<std::mutex> l (lock);
        up = owned;
        ready = true;
        bus = owned ? &session : nullptr;
        changed.notify_all();
        if (! owned)
            return;
    }

    auto handle = [&] (DBusMessage* m) {
        if (dbus_message_get_type (m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
            return false;
        const std::string member = dbus_message_get_member (m);
        auto* reply = dbus_message_new_method_return (m);
        DBusMessageIter out;
        dbus_message_iter_init_append (reply, &out);

        if (member == "RegisterStatusNotifierItem")
        {
            const char* service = nullptr;
            dbus_message_get_args (m, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
            session.send (reply);
            auto* signal = dbus_message_new_signal ("/StatusNotifierWatcher", watcherName, "StatusNotifierItemRegistered");
            dbus_message_append_args (signal, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
            session.send (signal);
            dbus_message_unref (signal);
            const std::lock_guard<std::mutex> l (lock);
            items.emplace_back (service != nullptr ? service : "");
            changed.notify_all();
        }
        else if (member == "Get" || member == "GetAll")
        {
            // IsStatusNotifierHostRegistered true, ProtocolVersion 0, the items
            const char* iface = nullptr;
            const char* name = "";
            dbus_message_get_args (m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
            const std::string property = name != nullptr ? name : "";
            if (property == "IsStatusNotifierHostRegistered")
                DBusSession::appendVariantBool (&out, true);
            else if (property == "ProtocolVersion")
                DBusSession::appendVariantInt (&out, 0);
            else
            {
                DBusMessageIter variant, list;
                dbus_message_iter_open_container (&out, DBUS_TYPE_VARIANT, "as", &variant);
                dbus_message_iter_open_container (&variant, DBUS_TYPE_ARRAY, "s", &list);
                const std::lock_guard<std::mutex> l (lock);
                for (const auto& item : items)
                {
                    const char* s = item.c_str();
                    dbus_message_iter_append_basic (&list, DBUS_TYPE_STRING, &s);
                }
                dbus_message_iter_close_container (&variant, &list);
                dbus_message_iter_close_container (&out, &variant);
            }
            session.send (reply);
        }
        else
            session.send (reply);   // RegisterStatusNotifierHost and the rest: accepted
        dbus_message_unref (reply);
        return false;
    };

    for (;;)
    {
        session.waitFor (handle, -1);
        const std::lock_guard<std::mutex> l (lock);
        if (stopping)
        {
            bus = nullptr;
            return;
        }
    }
}
