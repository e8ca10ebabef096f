/*
 * Moves programs' streams to the sinks of their remembered routes and learns new routes from moves
 * made elsewhere. Watcher events fill a map of streams by index; each entry holds the sink the
 * router expects and the number of its own moves still unconfirmed, which is how a user's move is
 * told from ours. State changes happen under the lock, while move requests and the change callback
 * come after it is released. The routes memory is asked with the lock held, so the order is router
 * lock first, memory lock second.
 */
#include "Routing/StreamRouter.h"
#include "Platform/PulseNames.h"

#include <unistd.h>

StreamRouter::StreamRouter (RouteMemory& m) : memory (m) {}

StreamRouter::~StreamRouter()
{
    // Ends the events before the members they use are destroyed. stop() also calls notify(), so a
    // callback still set here must be able to run.
    stop();
}

bool StreamRouter::start (const juce::String& userSink)
{
    stop();
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Set before the watcher starts, because the first events may already need it as the
        // target of a bypass route.
        bypassSink = userSink;
        streams.clear();
    }
    return watcher.start (*this);
}

void StreamRouter::stop()
{
    watcher.stop();   // no event comes after this
    {
        const std::lock_guard<std::mutex> sl (lock);
        streams.clear();
    }
    notify();
}

juce::String StreamRouter::sinkFor (ProgramRoute route) const
{
    // The bypass case reads bypassSink, which start() writes under the lock; streamSeen() and
    // choose() call this with the lock held. An empty result means there is nowhere to move to,
    // and both then leave the stream alone.
    switch (route)
    {
        case ProgramRoute::live:       return PulseNames::musicSink;
        case ProgramRoute::listenOnly: return PulseNames::listenSink;
        case ProgramRoute::bypass:     return bypassSink;
    }
    return {};
}

std::optional<ProgramRoute> StreamRouter::routeOfSink (const juce::String& sinkName)
{
    // An empty name gives no route rather than falling through to bypass, so a stream whose sink
    // is not known yet does not count as the user's choice.
    if (sinkName.isEmpty())
        return std::nullopt;
    if (sinkName == PulseNames::musicSink)
        return ProgramRoute::live;
    if (sinkName == PulseNames::listenSink)
        return ProgramRoute::listenOnly;
    if (PulseNames::isCardDeviceName (sinkName))
        return std::nullopt;   // the card's internal mix sink: nobody's choice
    return ProgramRoute::bypass;
}

juce::String StreamRouter::keyOf (const SinkInputWatcher::Stream& s)
{
    return s.binary.isNotEmpty() ? s.binary : s.applicationName;
}

bool StreamRouter::isOwn (const SinkInputWatcher::Stream& s) const
{
    const juce::String app (PulseNames::applicationName);
    // A stream without a client is a module's (the card's loopbacks); the
    // native protocol's streams have that module as their owner, so the
    // owner says nothing.
    return s.processId == (int) ::getpid() || s.client == Pulse::invalidIndex
        || s.applicationName == app || s.applicationName.startsWith (app + " ");
}

void StreamRouter::setProgramsChanged (std::function<void()> f)
{
    const std::lock_guard<std::mutex> sl (callbackLock);
    programsChanged = std::move (f);
}

void StreamRouter::notify()
{
    // The callback runs with callbackLock held, so clearing it waits for a call in progress. The
    // callback itself must not call setProgramsChanged(), which would lock the same mutex twice.
    const std::lock_guard<std::mutex> sl (callbackLock);
    if (programsChanged)
        programsChanged();
}

void StreamRouter::moveLocked (juce::uint32 index, const juce::String& sink)
{
    // Moves are counted, not flagged: after two quick choices the count is 2, and the first
    // confirmation leaves 1, so a sink seen in between is not mistaken for the user's move.
    auto& entry = streams[index];
    entry.expected = sink;
    ++entry.pendingMoves;
}

void StreamRouter::sendMove (juce::uint32 index, const juce::String& sink)
{
    watcher.move (index, sink, [this, index] (bool)
    {
        bool settled = false;
        {
            const std::lock_guard<std::mutex> sl (lock);
            const auto it = streams.find (index);
            // The stream can end while its move is under way; streamGone() has then erased the
            // entry and there is nothing left to settle.
            if (it == streams.end())
                return;
            settled = --it->second.pendingMoves == 0;
            if (timings.size() < 1000)
                timings.push_back ({ index, it->second.seenMs, juce::Time::getMillisecondCounterHiRes() });
        }

        // A move by the user that came while ours was under way was not
        // told apart from ours: the stream's state now, after ours, shows it.
        if (settled)
            watcher.refresh (index);
        notify();
    });
}

void StreamRouter::streamSeen (const SinkInputWatcher::Stream& s, bool)
{
    if (isOwn (s))
        return;
    const auto key = keyOf (s);
    if (key.isEmpty())
        return;

    juce::String moveTo;
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Must be asked before the next line, whose operator[] creates the entry.
        const auto firstSight = streams.count (s.index) == 0;
        auto& entry = streams[s.index];
        entry.program.index = s.index;
        entry.program.key = key;
        entry.program.name = s.applicationName.isNotEmpty() ? s.applicationName : key;
        entry.program.iconName = s.iconName;
        entry.sinkName = s.sinkName;

        if (firstSight)
        {
            // A stream that starts playing (or played at the switch-on) goes
            // where its program was sent last time.
            entry.order = nextOrder++;
            entry.seenMs = juce::Time::getMillisecondCounterHiRes();
            const auto route = memory.find (key);
            const auto target = route.has_value() ? sinkFor (*route) : juce::String();
            // With "listen" remembered and the stream on the speakers, the listen sink becomes the
            // expected one and one move is pending. Once that is confirmed, a later event naming
            // the speakers differs from the expected sink and is stored as bypass.
            if (target.isNotEmpty() && target != s.sinkName)
            {
                moveLocked (s.index, target);
                moveTo = target;
            }
            else
            {
                // May be empty when the sink is not known yet. The first name that arrives later
                // is then only noted as expected, not remembered as a choice.
                entry.expected = s.sinkName;
            }
        }
        else if (entry.pendingMoves == 0 && s.sinkName.isNotEmpty() && s.sinkName != entry.expected)
        {
            // Not our move: the user's, in another mixer. It wins and is remembered.
            if (entry.expected.isNotEmpty())
                if (const auto route = routeOfSink (s.sinkName))
                    memory.remember (key, entry.program.name, *route);
            entry.expected = s.sinkName;
        }

        // While a move is pending, the route shown is the one being moved to, so the list does not
        // fall back to the old sink in between.
        entry.program.route = routeOfSink (entry.pendingMoves > 0 ? entry.expected : s.sinkName);
    }

    // Outside the lock: choose() takes it and then the connection's.
    if (moveTo.isNotEmpty())
        sendMove (s.index, moveTo);
    notify();
}

void StreamRouter::streamGone (juce::uint32 index)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        streams.erase (index);
    }
    notify();
}

std::vector<StreamRouter::Program> StreamRouter::getPrograms()
{
    const std::lock_guard<std::mutex> sl (lock);
    std::vector<std::pair<juce::int64, Program>> ordered;
    for (const auto& [index, entry] : streams)
        ordered.emplace_back (entry.order, entry.program);
    // The map is sorted by the server's index, so the order of appearance comes from the counter
    // given at first sight.
    std::sort (ordered.begin(), ordered.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Program> programs;
    for (auto& [order, program] : ordered)
        programs.push_back (std::move (program));
    return programs;
}

void StreamRouter::choose (const juce::String& key, ProgramRoute route)
{
    juce::String name = key, target;
    std::vector<juce::uint32> toMove;
    {
        const std::lock_guard<std::mutex> sl (lock);
        target = sinkFor (route);
        for (auto& [index, entry] : streams)
            if (entry.program.key == key)
            {
                name = entry.program.name;
                entry.program.route = route;
                // Streams already on the target need no request, but their route is set above all
                // the same.
                if (target.isNotEmpty() && target != entry.sinkName)
                {
                    moveLocked (index, target);
                    toMove.push_back (index);
                }
            }
    }

    for (auto index : toMove)
        sendMove (index, target);
    // Runs even when no stream matched, so a choice can be made for a program that is not playing;
    // its key then stands in for the name.
    memory.remember (key, name, route);
    notify();
}

std::vector<StreamRouter::MoveTiming> StreamRouter::takeMoveTimings()
{
    const std::lock_guard<std::mutex> sl (lock);
    return std::exchange (timings, {});
}
