#include "Platform/InstanceSocket.h"

#include <juce_events/juce_events.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    socklen_t makeAddress (const std::string& name, sockaddr_un& address)
    {
        address = {};
        address.sun_family = AF_UNIX;
        // Abstract namespace: a leading NUL, then the name; it vanishes with its owner.
        const auto length = std::min (name.size(), sizeof (address.sun_path) - 1);
        std::memcpy (address.sun_path + 1, name.data(), length);
        return (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + length);
    }

    /** Whether the process at the other end of a connected socket runs as our user. */
    bool isPeerOurUser (int fd)
    {
        ucred peer {};
        socklen_t size = sizeof (peer);
        return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof (peer)
            && peer.uid == ::geteuid();
    }

    /** A socket connected to the name, or -1. */
    int connectTo (const std::string& name)
    {
        sockaddr_un address;
        const auto length = makeAddress (name, address);

        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect (fd, reinterpret_cast<sockaddr*> (&address), length) != 0)
        {
            ::close (fd);
            return -1;
        }
        return fd;
    }
}

InstanceSocket::InstanceSocket (const juce::String& appName, const juce::String& programFolder)
    : juce::Thread ("instance socket")
{
    name = (appName + "-" + juce::String ((int) ::getuid()) + "-"
            + juce::String::toHexString (programFolder.hashCode64())).toStdString();
}

InstanceSocket::~InstanceSocket()
{
    signalThreadShouldExit();
    if (listenSocket >= 0)
        ::shutdown (listenSocket, SHUT_RDWR);
    stopThread (2000);
    if (listenSocket >= 0)
        ::close (listenSocket);
}

bool InstanceSocket::claim (std::function<void (const juce::String&)> onAnotherInstance)
{
    sockaddr_un address;
    const auto length = makeAddress (name, address);

    listenSocket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket < 0)
        return true;   // without sockets we cannot tell; run as the only instance

    if (::bind (listenSocket, reinterpret_cast<sockaddr*> (&address), length) != 0
        || ::listen (listenSocket, 4) != 0)
    {
        ::close (listenSocket);
        listenSocket = -1;
        return false;
    }

    callback = std::move (onAnotherInstance);
    startThread();
    return true;
}

InstanceSocket::HandOver InstanceSocket::handOver (const juce::String& commandLine) const
{
    const int fd = connectTo (name);
    if (fd < 0)
        return HandOver::noAnswer;

    // The paths we hand over are nobody else's business.
    if (! isPeerOurUser (fd))
    {
        ::close (fd);
        return HandOver::heldByAnotherUser;
    }

    const auto* text = commandLine.toRawUTF8();
    const bool sent = ::send (fd, text, std::strlen (text), MSG_NOSIGNAL) >= 0;
    ::shutdown (fd, SHUT_WR);

    // Wait for the running instance to close its side: then it has taken the request.
    char reply;
    pollfd waitFor { fd, POLLIN, 0 };
    if (::poll (&waitFor, 1, 2000) > 0)
        (void) ::recv (fd, &reply, 1, 0);

    ::close (fd);
    return sent ? HandOver::taken : HandOver::noAnswer;
}

void InstanceSocket::run()
{
    while (! threadShouldExit())
    {
        const int client = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
        {
            if (errno == EINTR)
                continue;
            return;   // the socket was shut down
        }

        // Another user's process, or a start while the last hand-over is still
        // being shown: closed unread (the second start then ends as handed over).
        if (! isPeerOurUser (client) || handOverPending->load())
        {
            ::close (client);
            continue;
        }

        std::string received;
        char buffer[1024];
        pollfd readable { client, POLLIN, 0 };
        while (::poll (&readable, 1, 1000) > 0)
        {
            const auto n = ::recv (client, buffer, sizeof (buffer), 0);
            if (n <= 0 || received.size() > 65536)
                break;
            received.append (buffer, (size_t) n);
        }
        ::close (client);

        auto commandLine = juce::String::fromUTF8 (received.data(), (int) received.size());
        handOverPending->store (true);
        juce::MessageManager::callAsync ([cb = callback, commandLine, pending = handOverPending] {
            if (cb)
                cb (commandLine);
            pending->store (false);
        });
    }
}
