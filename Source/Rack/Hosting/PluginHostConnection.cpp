/*
 * Starts a plug-in host process and talks to it in lines, while audio goes through shared memory.
 * start() creates the block, launches the process and then the reader thread, whose run() sorts
 * the incoming lines: events go to callbacks, the first other line settles start(), and later ones
 * answer request(). replyLock guards the stored lines and flags between the reader and the waiting
 * caller. When the channel ends, run() marks the connection dead and wakes whoever waits.
 * Callbacks run on the reader thread without a lock, so they must be set before start().
 */
#include "Rack/Hosting/PluginHostConnection.h"
#include "Rack/Hosting/PluginHostServer.h"

#include <csignal>

PluginHostConnection::PluginHostConnection() : juce::Thread ("plug-in host channel") {}

PluginHostConnection::~PluginHostConnection()
{
    // The block is missing if start() was not called or could not make it. The wake follows the
    // quit flag so that a host thread it wakes sees the flag.
    if (memory.get() != nullptr)
    {
        memory.get()->quit = 1;
        SharedFutex::wakeAll (memory.get()->request);
    }
    // The reader loop ends only when readLine() fails, so the channel is shut before the thread is
    // joined.
    process.shutdownChannel();
    stopThread (2000);
    process.stop (1000);
}

bool PluginHostConnection::start (const juce::File& hostProgram, const juce::PluginDescription& description,
                                  int timeoutMs, juce::String& error)
{
    if (! memory.create())
    {
        error = "cannot make the shared block for the plug-in host";
        return false;
    }

    const auto descriptionXml = description.createXml()->toString (juce::XmlElement::TextFormat().singleLine());
    if (! process.start (hostProgram, { "plugin-host", juce::String (memory.getName()),
                                        PluginHostProtocol::encode (descriptionXml) }))
    {
        error = "cannot start " + hostProgram.getFullPathName();
        return false;
    }

    startThread();

    std::unique_lock<std::mutex> guard (replyLock);
    const bool answered = replyArrived.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                                 [this] { return ! waitingForReady; });
    guard.unlock();

    if (! answered)
    {
        kill();
        error = "the plug-in did not load within " + juce::String (timeoutMs / 1000) + " s";
        return false;
    }

    if (readyLine.startsWith ("ready "))
    {
        info = juce::JSON::parse (PluginHostProtocol::decodeText (readyLine.fromFirstOccurrenceOf (" ", false, false)));
        if (info.isObject())
            return true;
        error = "the plug-in host gave no description";
        return false;
    }

    // readyLine stays empty when the channel ended before any reply, so a crash while loading
    // lands in the last branch.
    if (readyLine.startsWith ("failed "))
        error = PluginHostProtocol::decodeText (readyLine.fromFirstOccurrenceOf (" ", false, false));
    else
        error = "the plug-in crashed while loading";
    return false;
}

bool PluginHostConnection::request (const juce::String& line, juce::String& answer, int timeoutMs)
{
    const std::lock_guard<std::mutex> one (requestLock);
    {
        const std::lock_guard<std::mutex> guard (replyLock);
        // Drops a reply stored after an earlier request ran out of time, so it is not taken for
        // this one's.
        haveReply = false;
    }
    if (died.load() || ! process.writeLine (line))
        return false;

    std::unique_lock<std::mutex> guard (replyLock);
    // A reply that came in before the host died still counts; a wake without one fails.
    if (! replyArrived.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return haveReply || died.load(); })
        || ! haveReply)
        return false;

    answer = reply;
    haveReply = false;
    return true;
}

bool PluginHostConnection::post (const juce::String& line)
{
    return ! died.load() && process.writeLine (line);
}

void PluginHostConnection::kill()
{
    process.sendSignal (SIGKILL);
    process.shutdownChannel();
}

void PluginHostConnection::run()
{
    juce::String line;
    while (process.readLine (line))
    {
        // Without a space, word is the whole line and rest is empty; "latency 256" hands 256 to
        // the callback.
        const auto word = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false);

        if (word == "latency")
        {
            if (onLatencyChanged)
                onLatencyChanged (rest.getIntValue());
            continue;
        }
        if (word == "editor-open" || word == "editor-none")
        {
            if (onEditorShown)
                onEditorShown (word == "editor-open");
            continue;
        }
        if (word == "editor-closed")
        {
            if (onEditorClosed)
                onEditorClosed();
            continue;
        }

        const std::lock_guard<std::mutex> guard (replyLock);
        if (waitingForReady)
        {
            readyLine = line;
            waitingForReady = false;
        }
        else
        {
            reply = line;
            haveReply = true;
        }
        replyArrived.notify_all();
    }

    {
        // died changes under the lock so that a waiter cannot test it, miss the notification and
        // sleep out its time limit.
        const std::lock_guard<std::mutex> guard (replyLock);
        died = true;
        waitingForReady = false;
        replyArrived.notify_all();
    }
    if (memory.get() != nullptr)
        SharedFutex::wakeAll (memory.get()->done);   // an audio thread waiting for this host stops waiting
    if (onDied)
        onDied();
}
