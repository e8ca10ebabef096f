#pragma once

#include "Platform/SinkInputWatcher.h"
#include "Routing/ProgramRoute.h"
#include "Routing/RouteMemory.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

/** Puts every program's sound where its user wants it while the engine runs.

    The router watches the server's sink inputs (SinkInputWatcher: events,
    never polling). The first time it sees a program's stream (a new one, or
    one that played when the engine started) it moves the stream to the sink
    of the program's remembered route: zuvvad_music for "live", zuvvad_listen
    for "listen only", the user's own speakers for "bypass". A stream of a
    program without a remembered route stays where the server put it.
    Afterwards, a stream that turns up on another sink than the one the
    router left it on was moved by the user in another mixer: that move is
    not undone but remembered as the program's route. Our own streams (this
    process, the program's clients, the card's loopbacks) are left out.

    The engine's switch-off undoes the moves as it undoes its own: the
    router stops first, then the switcher moves its streams back and the
    card's removal sends what is left on it to the restored default.

    Programs are known by their binary (application.process.binary), else
    their application name. start/stop on the engine worker; choose() and
    getPrograms() on any thread; the event handling on the watcher's event
    thread, under one lock. */
class StreamRouter : private SinkInputWatcher::Listener
{
public:
    explicit StreamRouter (RouteMemory&);
    ~StreamRouter() override;

    /** Starts routing; userSink is where "bypass" streams play (the user's default before the switch). */
    bool start (const juce::String& userSink);
    void stop();
    bool isRunning() const noexcept { return watcher.isRunning(); }

    struct Program
    {
        juce::uint32 index = Pulse::invalidIndex;   // its stream
        juce::String key, name, iconName;
        std::optional<ProgramRoute> route;          // where it plays now; nothing while unknown
    };

    /** The programs playing now, in the order their streams appeared. */
    std::vector<Program> getPrograms();

    /** The user's choice for a program: remembered, and its streams moved now. */
    void choose (const juce::String& key, ProgramRoute);

    /** Called (on the event thread) whenever the list or a route changed;
        replaced or cleared from any thread (no call follows a clear). */
    void setProgramsChanged (std::function<void()>);

    /** The sink a route sends to. */
    juce::String sinkFor (ProgramRoute) const;

    /** The route a sink stands for (other sinks are the user's own: bypass). */
    static std::optional<ProgramRoute> routeOfSink (const juce::String& sinkName);

    /** A program's key from its stream: the binary, else the application name. */
    static juce::String keyOf (const SinkInputWatcher::Stream&);

    /** When the router first heard of a stream it moved, and when the server
        confirmed the move (Time::getMillisecondCounterHiRes): for the bench. */
    struct MoveTiming
    {
        juce::uint32 index;
        double seenMs, movedMs;
    };
    std::vector<MoveTiming> takeMoveTimings();

    SinkInputWatcher& getWatcher() noexcept { return watcher; }
    RouteMemory& getMemory() noexcept { return memory; }

private:
    void streamSeen (const SinkInputWatcher::Stream&, bool isNew) override;
    void streamGone (juce::uint32 index) override;
    /** Marks a move (lock held); sendMove asks the server for it (lock not held). */
    void moveLocked (juce::uint32 index, const juce::String& sink);
    void sendMove (juce::uint32 index, const juce::String& sink);
    bool isOwn (const SinkInputWatcher::Stream&) const;
    void notify();

    struct Entry
    {
        Program program;
        juce::String sinkName;   // where it plays now
        juce::String expected;   // where the router left it (empty: wherever the server puts it)
        int pendingMoves = 0;
        juce::int64 order = 0;
        double seenMs = 0;
    };

    RouteMemory& memory;
    SinkInputWatcher watcher;
    std::mutex lock;
    std::map<juce::uint32, Entry> streams;
    std::vector<MoveTiming> timings;   // under lock; a bounded record
    std::mutex callbackLock;
    std::function<void()> programsChanged;
    juce::String bypassSink;
    juce::int64 nextOrder = 0;
};
