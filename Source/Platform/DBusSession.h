#pragma once

#include <functional>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;
struct DBusMessageIter;

/** A private connection to the user's session bus (DBUS_SESSION_BUS_ADDRESS,
    read at each connect), owned by one thread: the thread that made it sends,
    receives and dispatches. waitFor() sleeps on the connection's socket and a
    wake pipe, so another thread can end a wait with wake() without polling.

    Also the few libdbus value helpers the desktop backends share (a{sv} of
    strings, reading a variant's text). */
class DBusSession
{
public:
    DBusSession();
    ~DBusSession();

    /** Whether the connection came up (the bus exists and said hello). */
    bool isOpen() const noexcept { return connection != nullptr; }
    DBusConnection* get() const noexcept { return connection; }

    /** This connection's unique name (":1.42"). */
    std::string uniqueName() const;

    /** Sends a method call and waits for its reply, at most timeoutMs; null on
        an error reply or time-out. Messages that arrive meanwhile stay queued. */
    DBusMessage* call (DBusMessage* request, int timeoutMs = 5000);

    void send (DBusMessage*);
    void addMatch (const std::string& rule);

    /** Hands each queued and arriving message to handle() until it returns true
        (the awaited message came), wake() was called, the connection closed or
        timeoutMs passed (-1: no limit). Returns whether handle() was satisfied. */
    bool waitFor (const std::function<bool (DBusMessage*)>& handle, int timeoutMs);

    /** Ends the current or next waitFor(); any thread. */
    void wake();
    /** Forgets a wake() that nobody waited for. */
    void clearWake();

    // value helpers
    static void appendStringVardict (DBusMessageIter* into,
                                     const std::vector<std::pair<std::string, std::string>>& entries);
    static void appendVariantString (DBusMessageIter* into, const char* signature, const std::string& value);
    static void appendVariantInt (DBusMessageIter* into, int value);
    static void appendVariantBool (DBusMessageIter* into, bool value);
    /** The text of a variant holding s or o; empty for any other content. */
    static std::string variantText (DBusMessageIter* variant);

private:
    DBusConnection* connection = nullptr;
    int wakePipe[2] = { -1, -1 };

    DBusSession (const DBusSession&) = delete;
    DBusSession& operator= (const DBusSession&) = delete;
};
