// Real-time priority of the audio threads: each way of getting it, and the
// normal priority that remains when none works. Each case runs on a thread of
// its own, which ends with it.

#include "Platform/RealtimeScheduling.h"

#include "support/ProgramProcess.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <thread>

namespace
{
    /** Points the system bus at an address where nothing answers while it lives. */
    struct NoSystemBus
    {
        // Changes the environment of the whole process, so an instance has to outlive the threads
        // whose bus lookup it is meant to defeat.
        NoSystemBus()
        {
            if (auto* old = getenv ("DBUS_SYSTEM_BUS_ADDRESS"))
                previous = old;
            setenv ("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zuvtone/system_bus_socket", 1);
        }
        ~NoSystemBus()
        {
            // An empty string stands for a variable that was not set, which is restored by
            // removing it rather than by setting it to nothing.
            if (previous.empty())
                unsetenv ("DBUS_SYSTEM_BUS_ADDRESS");
            else
                setenv ("DBUS_SYSTEM_BUS_ADDRESS", previous.c_str(), 1);
        }
        std::string previous;
    };

    /** Takes CAP_SYS_NICE away from the calling thread only (capabilities are per thread). */
    bool dropNiceCapability()
    {
        // A pid of 0 addresses the calling thread.
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        // Version 3 of the interface splits the 64 capability bits over two 32-bit words, hence
        // two elements.
        __user_cap_data_struct data[2] {};
        if (syscall (SYS_capget, &header, data) != 0)
            return false;
        // The current sets are read first so that one bit alone changes. CAP_SYS_NICE is 23, so
        // this is word 0, bit 23; the kernel checks the effective set when a thread asks for a
        // real-time policy.
        data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
        return syscall (SYS_capset, &header, data) == 0;
    }

    /** A private bus with a stand-in for RealtimeKit on it, which does what the
        real one does (as root): checks the caller's RLIMIT_RTTIME and makes the
        thread SCHED_RR. It serves MaxRealtimePriority 20 and RTTimeUSecMax 200 ms. */
    class StandInRealtimeKit
    {
    public:
        // Lower than the 50 the test asks for, so that capping by the client can be seen.
        static constexpr int maxPriority = 20;
        static constexpr juce::int64 maxRealtimeMicros = 200000;

        // Brings up the daemon, the connection, the well-known name and the serving thread in that
        // order, each needing the one before. A failure leaves ready false and starts no thread.
        StandInRealtimeKit()
        {
            folder = juce::File::createTempFile ("bus");
            folder.createDirectory();
            address = "unix:path=" + folder.getChildFile ("system_bus_socket").getFullPathName();
            // The session configuration lets an ordinary connection own the name; --nofork keeps
            // the daemon as the direct child that ProgramProcess manages.
            daemon = std::make_unique<ProgramProcess> (juce::StringArray { "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                                           "--address=" + address },
                                                       juce::StringPairArray());
            // The socket appears a little after the daemon starts. The wait ends after 100 x 20 ms
            // = 2 s at the latest; if it is still absent, connecting fails below.
            for (int i = 0; i < 100 && ! folder.getChildFile ("system_bus_socket").exists(); ++i)
                juce::Thread::sleep (20);

            DBusError error;
            dbus_error_init (&error);
            // A private connection belongs to this object alone and may be closed by it, which
            // libdbus forbids for shared ones.
            connection = dbus_connection_open_private (address.toRawUTF8(), &error);
            // The bus accepts a name request only from a connection that has registered.
            if (connection != nullptr && dbus_bus_register (connection, &error))
                ready = dbus_bus_request_name (connection, "org.freedesktop.RealtimeKit1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error)
                        == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
            dbus_error_free (&error);

            // From here until the join, the serving thread is the one that uses the connection.
            if (ready)
                server = std::thread ([this] { serve(); });
        }

        // Works backwards through the constructor: the thread must be gone before the connection
        // it reads is closed, and the daemon before the folder with its socket is deleted.
        ~StandInRealtimeKit()
        {
            stop.store (true);
            if (server.joinable())
                server.join();
            if (connection != nullptr)
            {
                // libdbus wants a private connection closed before its last reference is dropped.
                dbus_connection_close (connection);
                dbus_connection_unref (connection);
            }
            daemon.reset();
            folder.deleteRecursively();
        }

        bool ready = false;
        juce::String address;
        // Written by the serving thread and read by the test, hence atomic.
        std::atomic<juce::uint64> askedThread { 0 };
        std::atomic<juce::uint32> askedPriority { 0 };

    private:
        void serve()
        {
            // Each wait lasts at most 20 ms, so a stop request is noticed soon; a lost connection
            // ends the loop as well.
            while (! stop.load() && dbus_connection_read_write (connection, 20))
                while (auto* message = dbus_connection_pop_message (connection))
                {
                    if (auto* reply = answer (message))
                    {
                        dbus_connection_send (connection, reply, nullptr);
                        // Sending takes a reference of its own, so the one from answer() is
                        // released here, as is the popped message below.
                        dbus_message_unref (reply);
                    }
                    dbus_message_unref (message);
                }
        }

        // Hands back a new message that the caller must release: a property value, the result of a
        // priority request, or an error for other calls.
        DBusMessage* answer (DBusMessage* message)
        {
            if (dbus_message_is_method_call (message, "org.freedesktop.DBus.Properties", "Get"))
            {
                const char* interface = nullptr;
                const char* name = nullptr;
                dbus_message_get_args (message, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);

                auto* reply = dbus_message_new_method_return (message);
                DBusMessageIter iter, variant;
                dbus_message_iter_init_append (reply, &iter);
                if (juce::String (name) == "MaxRealtimePriority")
                {
                    // The signature of the variant has to match the type appended to it: "i" for
                    // this 32-bit value, "x" for the 64-bit ones below.
                    dbus_int32_t v = maxPriority;
                    dbus_message_iter_open_container (&iter, DBUS_TYPE_VARIANT, "i", &variant);
                    dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT32, &v);
                }
                else
                {
                    // Any other property name is answered with 0.
                    dbus_int64_t v = juce::String (name) == "RTTimeUSecMax" ? maxRealtimeMicros : 0;
                    dbus_message_iter_open_container (&iter, DBUS_TYPE_VARIANT, "x", &variant);
                    dbus_message_iter_append_basic (&variant, DBUS_TYPE_INT64, &v);
                }
                dbus_message_iter_close_container (&iter, &variant);
                return reply;
            }

            if (dbus_message_is_method_call (message, "org.freedesktop.RealtimeKit1", "MakeThreadRealtime"))
            {
                dbus_uint64_t thread = 0;
                dbus_uint32_t priority = 0;
                dbus_message_get_args (message, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority, DBUS_TYPE_INVALID);
                // Recorded before the decision, so the test can see what was asked for even when
                // the request is refused.
                askedThread.store (thread);
                askedPriority.store (priority);

                rlimit limit {};
                getrlimit (RLIMIT_RTTIME, &limit);
                sched_param param {};
                param.sched_priority = (int) priority;
                // The hard limit has to be finite and at most 200000 microseconds, and the
                // priority at most 20. A request for 50 is refused, not capped, so the client must
                // do both adjustments beforehand. Linux takes a thread id here and changes just
                // that thread.
                if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > (rlim_t) maxRealtimeMicros
                    || priority > maxPriority || sched_setscheduler ((pid_t) thread, SCHED_RR, &param) != 0)
                    return dbus_message_new_error (message, "org.freedesktop.DBus.Error.AccessDenied", "refused");

                return dbus_message_new_method_return (message);
            }

            return dbus_message_new_error (message, "org.freedesktop.DBus.Error.UnknownMethod", "unknown");
        }

        juce::File folder;
        std::unique_ptr<ProgramProcess> daemon;
        DBusConnection* connection = nullptr;
        std::thread server;
        std::atomic<bool> stop { false };
    };

    struct Outcome
    {
        RealtimeScheduling::Method method = RealtimeScheduling::Method::none;
        // -1 is no valid policy, so an outcome that was never filled in cannot pass for
        // SCHED_OTHER, which is 0.
        int policy = -1, priority = -1;
    };

    // Runs prepare on the new thread itself, because a dropped capability or a thread id applies
    // to that thread only. Its changed scheduling then ends with it and leaves the test runner's
    // thread as it was.
    template <typename Prepare>
    Outcome onNewThread (Prepare prepare, int priority)
    {
        Outcome outcome;
        std::thread ([&]
        {
            prepare();
            outcome.method = RealtimeScheduling::makeCurrentThreadRealtime (priority);
            // Asks for the policy in force while the thread still runs, so a method reported
            // without effect would be caught.
            std::tie (outcome.policy, outcome.priority) = RealtimeScheduling::getCurrentThreadPolicy();
        }).join();
        // The join has completed by now, so the thread's writes to outcome are visible.
        return outcome;
    }
}

TEST (RealtimeScheduling, RealtimeKitIsAskedFirstWithinItsLimits)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the stand-in RealtimeKit needs root to change another thread's scheduling";

    StandInRealtimeKit kit;
    ASSERT_TRUE (kit.ready) << "no private D-Bus (dbus-daemon)";

    const auto previous = juce::SystemStats::getEnvironmentVariable ("DBUS_SYSTEM_BUS_ADDRESS", {});
    setenv ("DBUS_SYSTEM_BUS_ADDRESS", kit.address.toRawUTF8(), 1);

    juce::uint64 threadId = 0;
    // Priority 50 lies above the kit's maximum of 20. The id is the kernel's, the kind the kit
    // receives, not a pthread handle.
    const auto outcome = onNewThread ([&] { threadId = (juce::uint64) syscall (SYS_gettid); }, 50);

    // Restored before the checks, so that a failing one cannot leave the address of this private
    // bus to later tests.
    if (previous.isEmpty())
        unsetenv ("DBUS_SYSTEM_BUS_ADDRESS");
    else
        setenv ("DBUS_SYSTEM_BUS_ADDRESS", previous.toRawUTF8(), 1);

    // The kit's own policy shows that it, not SCHED_FIFO, did the work; the
    // priority was capped to its maximum and the process's RLIMIT_RTTIME lowered.
    EXPECT_EQ (outcome.method, RealtimeScheduling::Method::realtimeKit);
    EXPECT_EQ (outcome.policy, SCHED_RR);
    EXPECT_EQ (outcome.priority, StandInRealtimeKit::maxPriority);
    EXPECT_EQ (kit.askedThread.load(), threadId);
    EXPECT_EQ (kit.askedPriority.load(), (juce::uint32) StandInRealtimeKit::maxPriority);

    // The limit belongs to the process, not to the thread that lowered it, so it can still be read
    // after that thread has ended.
    rlimit limit {};
    ASSERT_EQ (getrlimit (RLIMIT_RTTIME, &limit), 0);
    EXPECT_LE (limit.rlim_max, (rlim_t) StandInRealtimeKit::maxRealtimeMicros);
}

TEST (RealtimeScheduling, WithoutRealtimeKitAPermittedProcessGetsFifo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a process that may use SCHED_FIFO";

    // Without a bus to connect to, the request to RealtimeKit fails and the direct route is left.
    NoSystemBus noBus;
    const auto outcome = onNewThread ([] {}, 4);
    EXPECT_EQ (outcome.method, RealtimeScheduling::Method::fifo);
    EXPECT_EQ (outcome.policy, SCHED_FIFO);
    EXPECT_EQ (outcome.priority, 4);

    // Out-of-range priorities are brought into range, never refused.
    EXPECT_EQ (onNewThread ([] {}, 500).priority, sched_get_priority_max (SCHED_FIFO));
}

TEST (RealtimeScheduling, WithoutAnyWayTheThreadKeepsNormalPriority)
{
    NoSystemBus noBus;
    bool dropped = true;
    // With the bus unreachable and the capability gone, both routes are closed. dropped carries
    // the result out of the thread, since an unsuccessful drop would make the outcome meaningless.
    const auto outcome = onNewThread ([&] { dropped = dropNiceCapability(); }, 4);
    ASSERT_TRUE (dropped);

    if (outcome.method == RealtimeScheduling::Method::fifo)
        GTEST_SKIP() << "RLIMIT_RTPRIO lets this process use SCHED_FIFO without privileges";

    EXPECT_EQ (outcome.method, RealtimeScheduling::Method::none);
    // The refusal must leave the scheduling untouched, not merely be reported as none.
    EXPECT_EQ (outcome.policy, SCHED_OTHER);
}
