#pragma once

#include <juce_core/juce_core.h>
#include <functional>

/** Single-instance handling on Linux, where JUCE's own broadcast does nothing:
    the first instance listens on an abstract Unix socket named after the
    application, the user and the program folder; a second start connects,
    hands over its command line and ends.

    The listening thread calls onAnotherInstance on the message thread. */
class InstanceSocket : private juce::Thread
{
public:
    InstanceSocket (const juce::String& appName, const juce::String& programFolder);
    ~InstanceSocket() override;

    /** Becomes the first instance; false when another instance already owns the name. */
    bool claim (std::function<void (const juce::String& commandLine)> onAnotherInstance);

    /** Tells the running instance that another start happened; true when it answered. */
    bool handOver (const juce::String& commandLine) const;

    /** The abstract socket name (without its leading NUL). */
    const std::string& getName() const noexcept { return name; }

private:
    void run() override;

    std::string name;
    int listenSocket = -1;
    std::function<void (const juce::String&)> callback;
};
