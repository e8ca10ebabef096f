/*
 * Wraps a libdbus connection of its own, with blocking calls, one-way sends and a message loop
 * that can be interrupted. Incoming messages gather in libdbus's queue, which waitFor() empties
 * through a handler before it sleeps on the socket and the wake pipe. A wake is a byte in that
 * pipe and ends every later sleep too, until clearWake() drains it. When the connection could not
 * be set up the pointer stays null, and sending, calling and waiting then return at once. The
 * static helpers build and read variants for callers that assemble their own messages.
 */
#include "Platform/DBusSession.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

DBusSession::DBusSession()
{
    // libdbus caches the bus address per process; tests start buses of their own,
    // so the address is read here each time.
    const char* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == 0)
        return;

    DBusError error;
    dbus_error_init (&error);
    connection = dbus_connection_open_private (address, &error);
    if (connection != nullptr)
    {
        // With this setting on, libdbus ends the whole process when the bus goes away. Off, the
        // loss shows up as a closed connection, which waitFor() reports by returning false.
        dbus_connection_set_exit_on_disconnect (connection, false);
        if (! dbus_bus_register (connection, &error))
        {
            // libdbus wants a private connection closed explicitly before its last reference is
            // dropped. The null afterwards makes isOpen() false and keeps the destructor from
            // closing it twice.
            dbus_connection_close (connection);
            dbus_connection_unref (connection);
            connection = nullptr;
        }
    }
    dbus_error_free (&error);

    // Both ends are non-blocking: wake() must not stall on a full pipe, and the loop in
    // clearWake() ends when a read finds nothing left. On failure both stay -1, which poll()
    // skips.
    if (connection != nullptr && pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
}

DBusSession::~DBusSession()
{
    if (connection != nullptr)
    {
        dbus_connection_close (connection);
        dbus_connection_unref (connection);
    }
    for (auto fd : wakePipe)
        if (fd >= 0)
            close (fd);
}

std::string DBusSession::uniqueName() const
{
    const char* name = connection != nullptr ? dbus_bus_get_unique_name (connection) : nullptr;
    return name != nullptr ? name : "";
}

DBusMessage* DBusSession::call (DBusMessage* request, int timeoutMs)
{
    if (connection == nullptr || request == nullptr)
        return nullptr;

    DBusError error;
    dbus_error_init (&error);
    // The reply belongs to the caller, who must unref it; the request also stays the caller's to
    // unref.
    auto* reply = dbus_connection_send_with_reply_and_block (connection, request, timeoutMs, &error);
    dbus_error_free (&error);
    return reply;
}

void DBusSession::send (DBusMessage* message)
{
    if (connection != nullptr && message != nullptr)
    {
        dbus_connection_send (connection, message, nullptr);
        // Sending only queues the message, so the flush writes it out now instead of at the next
        // waitFor().
        dbus_connection_flush (connection);
    }
}

void DBusSession::addMatch (const std::string& rule)
{
    if (connection == nullptr)
        return;
    DBusError error;
    dbus_error_init (&error);
    // Passing an error object makes libdbus wait for the bus's answer, so an accepted rule is in
    // force on return.
    dbus_bus_add_match (connection, rule.c_str(), &error);
    dbus_error_free (&error);
}

bool DBusSession::waitFor (const std::function<bool (DBusMessage*)>& handle, int timeoutMs)
{
    if (connection == nullptr)
        return false;

    int fd = -1;
    dbus_connection_get_unix_fd (connection, &fd);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // The queue comes before the sleep because messages that arrived during call() have
        // already left the socket, and poll() would not report them.
        while (auto* message = dbus_connection_pop_message (connection))
        {
            const bool done = handle (message);
            dbus_message_unref (message);
            if (done)
                return true;
        }

        // Tested after the queue is empty, so messages received before the connection closed still
        // reach the handler.
        if (! dbus_connection_get_is_connected (connection))
            return false;

        int waitMs = -1;
        if (timeoutMs >= 0)
        {
            // Measured afresh each round, so unrelated traffic cannot stretch the limit: with
            // 10000 ms and 4000 already spent, the next sleep is at most 6000.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            waitMs = (int) left;
        }

        pollfd fds[2] = { { fd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
        // A signal can interrupt poll(); the next round recomputes the time left.
        if (poll (fds, 2, waitMs) < 0)
            continue;

        if ((fds[1].revents & POLLIN) != 0)
            return false;   // the wake stays in the pipe until clearWake()

        // Reads what arrived and writes what is queued; never blocks with 0.
        dbus_connection_read_write (connection, 0);
    }
}

void DBusSession::wake()
{
    if (wakePipe[1] >= 0)
    {
        const char byte = 1;
        // The result may be ignored: a full pipe refuses the byte, but then it already holds a
        // wake.
        [[maybe_unused]] auto written = write (wakePipe[1], &byte, 1);
    }
}

void DBusSession::clearWake()
{
    char buffer[64];
    if (wakePipe[0] >= 0)
        while (read (wakePipe[0], buffer, sizeof (buffer)) > 0) {}
}

void DBusSession::appendStringVardict (DBusMessageIter* into,
                                       const std::vector<std::pair<std::string, std::string>>& entries)
{
    DBusMessageIter dict;
    // Containers are closed in reverse order of opening, and the outer iterator is not appended to
    // while an inner one is open.
    dbus_message_iter_open_container (into, DBUS_TYPE_ARRAY, "{sv}", &dict);
    for (const auto& [key, value] : entries)
    {
        DBusMessageIter entry;
        dbus_message_iter_open_container (&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        // libdbus takes the address of the value, which for a string means a pointer to the char
        // pointer.
        const char* k = key.c_str();
        dbus_message_iter_append_basic (&entry, DBUS_TYPE_STRING, &k);
        appendVariantString (&entry, "s", value);
        dbus_message_iter_close_container (&dict, &entry);
    }
    dbus_message_iter_close_container (into, &dict);
}

void DBusSession::appendVariantString (DBusMessageIter* into, const char* signature, const std::string& value)
{
    DBusMessageIter variant;
    dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, signature, &variant);
    const char* v = value.c_str();
    // Only the signature's first letter picks the type, so "o" writes an object path and the value
    // must then be a valid one.
    dbus_message_iter_append_basic (&variant, signature[0] == 'o' ? DBUS_TYPE_OBJECT_PATH : DBUS_TYPE_STRING, &v);
    dbus_message_iter_close_container (into, &variant);
}

void DBusSession::appendVariantInt (DBusMessageIter* into, int value)
{
    DBusMessageIter variant;
    dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, "i", &variant);
    dbus_int32_t v = value;
    dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT32, &v);
    dbus_message_iter_close_container (into, &variant);
}

void DBusSession::appendVariantBool (DBusMessageIter* into, bool value)
{
    DBusMessageIter variant;
    dbus_message_iter_open_container (into, DBUS_TYPE_VARIANT, "b", &variant);
    // dbus_bool_t is 32 bits wide, so the address of a C++ bool must not be passed in its place.
    dbus_bool_t v = value ? TRUE : FALSE;
    dbus_message_iter_append_basic (&variant, DBUS_TYPE_BOOLEAN, &v);
    dbus_message_iter_close_container (into, &variant);
}

std::string DBusSession::variantText (DBusMessageIter* variant)
{
    if (dbus_message_iter_get_arg_type (variant) != DBUS_TYPE_VARIANT)
        return {};
    DBusMessageIter inner;
    dbus_message_iter_recurse (variant, &inner);
    const auto type = dbus_message_iter_get_arg_type (&inner);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH)
        return {};
    // libdbus hands out a pointer into the message; the returned string is a copy that outlives
    // it.
    const char* text = nullptr;
    dbus_message_iter_get_basic (&inner, &text);
    return text != nullptr ? text : "";
}
