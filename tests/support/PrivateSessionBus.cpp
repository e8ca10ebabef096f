#include "support/PrivateSessionBus.h"
#include "Platform/DBusSession.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PrivateSessionBus::PrivateSessionBus()
{
    dir = juce::File::createTempFile ("zuv-bus");
    dir.createDirectory();
    const auto fifo = dir.getChildFile ("address");
    if (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600) != 0)
        return;

    // A session bus that starts no services on demand: a test's bus holds only what
    // the test started, and a call to a missing name fails at once.
    const auto config = dir.getChildFile ("bus.conf");
    config.replaceWithText ("<busconfig><type>session</type><listen>unix:path=" + dir.getChildFile ("bus").getFullPathName()
                            + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n", false, false, "\n");

    // The daemon writes its address to the fifo once it listens: reading it is the wait.
    const auto command = "exec dbus-daemon --config-file='" + config.getFullPathName() + "' --nofork --nopidfile --print-address=3 3>'"
                         + fifo.getFullPathName() + "'";
    daemon = std::make_unique<ProgramProcess> (juce::StringArray { "/bin/sh", "-c", command }, juce::StringPairArray());

    const int fd = open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::string line;
    char c = 0;
    while (read (fd, &c, 1) == 1 && c != '\n')
        line += c;
    close (fd);
    if (line.empty())
        return;

    address = line;
    if (const char* previous = std::getenv ("DBUS_SESSION_BUS_ADDRESS"))
    {
        previousAddress = previous;
        hadPreviousAddress = true;
    }
    setenv ("DBUS_SESSION_BUS_ADDRESS", address.toRawUTF8(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (hadPreviousAddress)
        setenv ("DBUS_SESSION_BUS_ADDRESS", previousAddress.toRawUTF8(), 1);
    else
        unsetenv ("DBUS_SESSION_BUS_ADDRESS");
    daemon = nullptr;
    dir.deleteRecursively();
}

bool PrivateSessionBus::waitForName (const juce::String& name, int timeoutMs)
{
    DBusSession bus;
    if (! bus.isOpen())
        return false;

    bus.addMatch ("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" + name.toStdString() + "'");

    DBusError error;
    dbus_error_init (&error);
    const bool owned = dbus_bus_name_has_owner (bus.get(), name.toRawUTF8(), &error);
    dbus_error_free (&error);
    if (owned)
        return true;

    return bus.waitFor ([] (DBusMessage* m) {
        if (! dbus_message_is_signal (m, "org.freedesktop.DBus", "NameOwnerChanged"))
            return false;
        const char *n = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
        return dbus_message_get_args (m, nullptr, DBUS_TYPE_STRING, &n, DBUS_TYPE_STRING, &oldOwner,
                                      DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID)
            && newOwner != nullptr && *newOwner != 0;
    }, timeoutMs);
}
