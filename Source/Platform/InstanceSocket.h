#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

/** Single-instance handling on Linux, where JUCE's own broadcast does nothing:
    the first instance listens on an abstract Unix socket named after the
    application, the user and the program folder; a second start connects,
    hands over its command line and ends.

    Only the same user is heard: the kernel tells each side the other's user
    (SO_PEERCRED), a connection from anyone else is closed unread, and a start
    never hands its files to a socket another user holds. A hand-over is
    taken only while none is pending, so a flood of connections yields one
    hand-over at a time, not a stack of them.

    The listening thread calls onAnotherInstance on the message thread. */
class InstanceSocket : private juce::Thread
{
public:
    InstanceSocket (const juce::String& appName, const juce::String& programFolder);
    ~InstanceSocket() override;

    /** Becomes the first instance; false when another instance already owns the name. */
    bool claim (std::function<void (const juce::String& commandLine)> onAnotherInstance);

    enum class HandOver { taken, heldByAnotherUser, noAnswer };

    /** Tells the running instance that another start happened, over one
        connection (a second connection to ask first would reach the listener
        as a hand-over of its own and could crowd out the real one). Nothing is
        sent when the socket is held by another user's process. */
    HandOver handOver (const juce::String& commandLine) const;

    /** The abstract socket name (without its leading NUL). */
    const std::string& getName() const noexcept { return name; }

private:
    void run() override;

    std::string name;
    int listenSocket = -1;
    std::function<void (const juce::String&)> callback;
    // Shared with the message-thread call, which may run after this object is gone.
    std::shared_ptr<std::atomic<bool>> handOverPending = std::make_shared<std::atomic<bool>> (false);
};
