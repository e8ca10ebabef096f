#include "Platform/RealtimeScheduling.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#ifndef SCHED_RESET_ON_FORK
 #define SCHED_RESET_ON_FORK 0x40000000
#endif

namespace
{
    constexpr const char* rtkitService = "org.freedesktop.RealtimeKit1";
    constexpr const char* rtkitPath = "/org/freedesktop/RealtimeKit1";
    constexpr const char* rtkitInterface = "org.freedesktop.RealtimeKit1";
    constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
    constexpr int callTimeoutMs = 1000;

    /** A private connection to the system bus, closed when done (a shared one
        would stay open for the whole process and end it when the bus goes).
        The address is read at each connect: libdbus reads it only once per
        process, so a bus that moved since (a test's stand-in) would be missed. */
    class SystemBus
    {
    public:
        SystemBus()
        {
            const auto address = juce::SystemStats::getEnvironmentVariable ("DBUS_SYSTEM_BUS_ADDRESS",
                                                                            "unix:path=/var/run/dbus/system_bus_socket");
            DBusError error;
            dbus_error_init (&error);
            connection = dbus_connection_open_private (address.toRawUTF8(), &error);
            if (connection != nullptr)
            {
                dbus_connection_set_exit_on_disconnect (connection, false);
                if (! dbus_bus_register (connection, &error))
                {
                    dbus_connection_close (connection);
                    dbus_connection_unref (connection);
                    connection = nullptr;
                }
            }
            if (dbus_error_is_set (&error))
                reason = error.message;
            dbus_error_free (&error);
        }

        ~SystemBus()
        {
            if (connection != nullptr)
            {
                dbus_connection_close (connection);
                dbus_connection_unref (connection);
            }
        }

        /** Sends the call (taking it over) and waits for the reply; null with the reason set on failure. */
        DBusMessage* call (DBusMessage* message)
        {
            if (message == nullptr)
                return nullptr;

            DBusError error;
            dbus_error_init (&error);
            auto* reply = dbus_connection_send_with_reply_and_block (connection, message, callTimeoutMs, &error);
            dbus_message_unref (message);
            if (dbus_error_is_set (&error))
                reason = error.message;
            dbus_error_free (&error);
            return reply;
        }

        /** An integer property of RealtimeKit (it offers them as int32 or int64). */
        std::optional<juce::int64> getIntegerProperty (const char* name)
        {
            auto* message = dbus_message_new_method_call (rtkitService, rtkitPath, propertiesInterface, "Get");
            const char* interface = rtkitInterface;
            if (message == nullptr
                || ! dbus_message_append_args (message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            {
                if (message != nullptr)
                    dbus_message_unref (message);
                return std::nullopt;
            }

            auto* reply = call (message);
            if (reply == nullptr)
                return std::nullopt;

            std::optional<juce::int64> result;
            DBusMessageIter iter, variant;
            if (dbus_message_iter_init (reply, &iter) && dbus_message_iter_get_arg_type (&iter) == DBUS_TYPE_VARIANT)
            {
                dbus_message_iter_recurse (&iter, &variant);
                const auto type = dbus_message_iter_get_arg_type (&variant);
                if (type == DBUS_TYPE_INT32)
                {
                    dbus_int32_t v = 0;
                    dbus_message_iter_get_basic (&variant, &v);
                    result = v;
                }
                else if (type == DBUS_TYPE_INT64)
                {
                    dbus_int64_t v = 0;
                    dbus_message_iter_get_basic (&variant, &v);
                    result = v;
                }
            }
            dbus_message_unref (reply);
            return result;
        }

        DBusConnection* connection = nullptr;
        juce::String reason;
    };

    bool askRealtimeKit (int priority, juce::String& reason)
    {
        // libdbus makes its global locks on first use; two audio threads
        // raising themselves at once (the streamer, a Pulse loop) would both
        // take that path. Made once here, behind the static's guard, the
        // locks exist before any second thread looks for them.
        static const bool dbusThreadsReady = dbus_threads_init_default() != 0;
        juce::ignoreUnused (dbusThreadsReady);

        SystemBus bus;
        if (bus.connection == nullptr)
        {
            reason = "no system bus: " + bus.reason;
            return false;
        }

        const auto maxPriority = bus.getIntegerProperty ("MaxRealtimePriority");
        const auto maxRealtimeMicros = bus.getIntegerProperty ("RTTimeUSecMax");
        if (! maxPriority.has_value() || ! maxRealtimeMicros.has_value() || *maxPriority < 1 || *maxRealtimeMicros <= 0)
        {
            reason = "RealtimeKit: " + (bus.reason.isNotEmpty() ? bus.reason : juce::String ("no limits"));
            return false;
        }

        // RealtimeKit serves only processes that cannot hog the CPU: their
        // RLIMIT_RTTIME must be at most its limit (the kernel then stops a
        // runaway real-time thread).
        rlimit limit {};
        if (getrlimit (RLIMIT_RTTIME, &limit) == 0)
        {
            const auto allowed = (rlim_t) *maxRealtimeMicros;
            if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > allowed)
                limit.rlim_max = allowed;
            if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > limit.rlim_max)
                limit.rlim_cur = limit.rlim_max;
            setrlimit (RLIMIT_RTTIME, &limit);
        }

        auto* message = dbus_message_new_method_call (rtkitService, rtkitPath, rtkitInterface, "MakeThreadRealtime");
        dbus_uint64_t thread = (dbus_uint64_t) syscall (SYS_gettid);
        dbus_uint32_t level = (dbus_uint32_t) juce::jlimit (1, (int) *maxPriority, priority);
        if (message == nullptr
            || ! dbus_message_append_args (message, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &level, DBUS_TYPE_INVALID))
        {
            if (message != nullptr)
                dbus_message_unref (message);
            return false;
        }

        auto* reply = bus.call (message);
        if (reply == nullptr)
        {
            reason = "RealtimeKit: " + bus.reason;
            return false;
        }

        const auto ok = dbus_message_get_type (reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        dbus_message_unref (reply);
        return ok;
    }

    bool setFifo (int priority, juce::String& reason)
    {
        sched_param param {};
        param.sched_priority = juce::jlimit (sched_get_priority_min (SCHED_FIFO), sched_get_priority_max (SCHED_FIFO), priority);

        // Reset on fork: a child started from this thread must not inherit it.
        auto result = pthread_setschedparam (pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
        if (result == EINVAL)
            result = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);

        if (result != 0)
            reason = "SCHED_FIFO: " + juce::String (std::strerror (result));
        return result == 0;
    }

    std::atomic<bool> toldNone { false };
}

namespace RealtimeScheduling
{
    Method makeCurrentThreadRealtime (int priority)
    {
        juce::String kitReason, fifoReason;

        if (askRealtimeKit (priority, kitReason))
            return Method::realtimeKit;

        if (setFifo (priority, fifoReason))
            return Method::fifo;

        if (! toldNone.exchange (true))
            juce::Logger::writeToLog ("Zuvtone: the audio threads run at normal priority (" + kitReason + "; " + fifoReason + ")");

        return Method::none;
    }

    const char* describe (Method method)
    {
        switch (method)
        {
            case Method::realtimeKit: return "RealtimeKit";
            case Method::fifo:        return "SCHED_FIFO";
            case Method::none:        return "normal";
        }
        return "normal";
    }

    std::pair<int, int> getCurrentThreadPolicy()
    {
        int policy = 0;
        sched_param param {};
        pthread_getschedparam (pthread_self(), &policy, &param);
        return { policy & ~SCHED_RESET_ON_FORK, param.sched_priority };
    }
}
