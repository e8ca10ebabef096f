#include "Engine/PipeWireCardLink.h"
#include "Platform/PulseNames.h"

#include <algorithm>

namespace
{
    constexpr size_t bytesPerFrame = PipeWireStreams::bytesPerFrame;   // S32 stereo
    enum StreamIndex : size_t { musicStream, notMixStream, mixStream };

    size_t wholeFrames (size_t bytes) noexcept { return bytes / bytesPerFrame * bytesPerFrame; }
}

PipeWireCardLink::PipeWireCardLink() = default;

PipeWireCardLink::~PipeWireCardLink()
{
    close();
}

bool PipeWireCardLink::open (int sampleRate)
{
    close();
    lastError.clear();
    rate = sampleRate;

    connection = std::make_unique<PipeWireStreams> (juce::String (PulseNames::applicationName) + " card link");
    if (! connection->connect (lastError))
    {
        close();
        return false;
    }
    if (! connection->hasNode (PulseNames::mixSink) || ! connection->hasNode (PulseNames::musicSink)
        || ! connection->hasNode (PulseNames::listenSink))
    {
        lastError = "the virtual card is not there";
        close();
        return false;
    }
    // In the order of StreamIndex.
    const std::vector<PipeWireStreams::StreamSetup> setups {
        { "music", PulseNames::musicSink, true, true, false },
        { "listen only", PulseNames::listenSink, true, true, false },
        { "broadcast mix", PulseNames::mixSink, false, false, false } };
    if (! connection->connectStreams (setups, sampleRate, quantumFrames, (size_t) (sampleRate * ringMs / 1000) * bytesPerFrame,
                                      arrivalEvent, lastError))
    {
        close();
        return false;
    }

    const auto bytesOf = [sampleRate] (int ms) { return (size_t) (sampleRate * ms / 1000) * bytesPerFrame; };
    const auto quantum = (size_t) quantumFrames * bytesPerFrame;

    // The capture rings: a cushion of two lumps (the graph's quantum until
    // a larger lump is seen; fetch() follows it).
    for (auto* backlog : { &musicBacklog, &notMixBacklog })
        backlog->setLimits ({ 2 * quantum, quantum, bytesOf (stallMs), bytesOf (windowMs) });

    // The broadcast ring: firstCushionQuanta ahead at first. Its level
    // before a block dips to the cushion at least once in a window, give or
    // take the quantum the graph takes at a time: what stands above that is
    // backlog. Sinks that were idle stall while they start: what the graph
    // ran dry then is forgotten after the first window.
    mixCushion.setLimits ({ firstCushionQuanta * quantum, bytesOf (largestCushionMs), bytesOf (cushionStepMs), bytesOf (quietMs), bytesOf (startMs) },
                          (*connection)[mixStream].xruns.load());
    underrunsSeen = (*connection)[mixStream].xruns.load();
    cushionDue = true;
    mixBacklog.setLimits ({ quantum, quantum, juce::jmax (bytesOf (stallMs), 2 * bytesOf (largestCushionMs)),
                            bytesOf (windowMs) });
    playbackCushionNow.store (mixCushion.get());
    dropDebt = 0;
    // Sends are a block or two of the engine's; a larger one passes as it is.
    const auto mostFrames = sampleRate / 10;
    mixDrift.prepare (sampleRate, 2, mostFrames);
    mixDrift.setLearnsDrift (false);
    resampled.assign ((size_t) mixDrift.getMaxOutputFrames (mostFrames) * 2, 0);
    droppedIn.store (0);
    droppedOut.store (0);
    droppedFetches.store (0);
    droppedSends.store (0);
    opened.store (true);
    return true;
}

void PipeWireCardLink::close()
{
    opened.store (false);
    connection.reset();
}

size_t PipeWireCardLink::getLargestLump() const noexcept
{
    return isOpen() ? (*connection)[musicStream].largestLump.load() : 0;
}

size_t PipeWireCardLink::getQueuedMix() const noexcept
{
    return isOpen() ? (*connection)[mixStream].ring.size() : 0;
}

int PipeWireCardLink::getMusicLump() const
{
    if (! isOpen())
        return 0;
    return (int) std::max ((size_t) quantumFrames * bytesPerFrame, getLargestLump());
}

int PipeWireCardLink::fetch (Side which, void* destination, int capacity)
{
    if (connection == nullptr)
        return -1;

    auto& side = (*connection)[which == Side::music ? musicStream : notMixStream];
    auto& backlog = which == Side::music ? musicBacklog : notMixBacklog;
    if (side.failed.load())
        return -1;

    // Two of the largest lumps the graph has handed over may always stay.
    const auto quantum = (size_t) quantumFrames * bytesPerFrame;
    backlog.setCushion (std::min (2 * std::max (quantum, side.largestLump.load()), backlog.getLimits().stall / 2));

    if (const auto cut = wholeFrames (backlog.check (side.ring.size())); cut > 0)
    {
        droppedIn.fetch_add ((juce::int64) side.ring.discard (cut));
        droppedFetches.fetch_add (1);
    }

    const auto done = side.ring.read (destination, wholeFrames ((size_t) juce::jmax (0, capacity)));
    backlog.passed (done);
    return (int) done;
}

int PipeWireCardLink::fetchMusic (void* destination, int capacity)
{
    return fetch (Side::music, destination, capacity);
}

int PipeWireCardLink::fetchNotMix (void* destination, int capacity)
{
    return fetch (Side::notMix, destination, capacity);
}

int PipeWireCardLink::getPendingMusic()
{
    if (connection == nullptr || (*connection)[musicStream].failed.load())
        return 0;
    return (int) wholeFrames ((*connection)[musicStream].ring.size());
}

int PipeWireCardLink::discardMusic (int numBytes)
{
    if (connection == nullptr || numBytes <= 0 || (*connection)[musicStream].failed.load())
        return 0;
    return (int) (*connection)[musicStream].ring.discard (wholeFrames ((size_t) numBytes));
}

bool PipeWireCardLink::sendMix (const void* data, int numBytes)
{
    if (connection == nullptr || (*connection)[mixStream].failed.load())
        return false;

    auto& side = (*connection)[mixStream];
    const auto block = wholeFrames ((size_t) juce::jmax (0, numBytes));
    const auto queued = side.ring.size();
    const auto underruns = side.xruns.load();
    mixCushion.update (underruns, block);
    mixBacklog.setCushion (mixCushion.get());
    if (underruns != underrunsSeen)
    {
        underrunsSeen = underruns;
        cushionDue = true;
    }
    playbackCushionNow.store (mixCushion.get());

    if (dropDebt == 0)
        dropDebt = wholeFrames (mixBacklog.check (queued));

    // A stalled graph, or a backlog that stood: the oldest of the new audio
    // goes, exactly the excess, so the virtual microphone never lags and what
    // the ring holds stays at the cushion (a whole block could leave it dry).
    const auto* bytes = static_cast<const char*> (data);
    auto size = block;
    if (dropDebt > 0)
    {
        const auto dropped = std::min (dropDebt, size);
        dropDebt -= dropped;
        bytes += dropped;
        size -= dropped;
        droppedOut.fetch_add ((juce::int64) dropped);
        droppedSends.fetch_add (1);
        if (size == 0)
            return true;
    }

    // Ran dry (the start, or a late block): the cushion first, so that the
    // next late block finds something still playing. Only then: silence
    // between blocks that came in time would be a gap.
    auto level = queued;
    if (cushionDue && queued < mixCushion.get())
        level += side.ring.writeSilence (mixCushion.get() - queued);
    cushionDue = false;

    // The graph takes a quantum at a time, so the level before a block lies
    // anywhere from the cushion to a quantum above it: half a quantum above
    // is where it stands on average.
    const auto frames = (int) (size / bytesPerFrame);
    const auto quantum = (size_t) quantumFrames * bytesPerFrame;
    mixDrift.observe ((double) (level / bytesPerFrame), (double) ((mixCushion.get() + quantum / 2) / bytesPerFrame), frames);
    if ((size_t) mixDrift.getMaxOutputFrames (frames) * 2 <= resampled.size())
    {
        const auto written = mixDrift.process (reinterpret_cast<const std::int32_t*> (bytes), frames, resampled.data());
        bytes = reinterpret_cast<const char*> (resampled.data());
        size = (size_t) written * bytesPerFrame;
    }

    const auto written = side.ring.write (bytes, size);
    mixBacklog.passed (written);
    if (written < size)
    {
        droppedOut.fetch_add ((juce::int64) (size - written));
        droppedSends.fetch_add (1);
    }
    return true;
}

VirtualCardLink::Stats PipeWireCardLink::getStats() const
{
    Stats stats;
    stats.droppedInBytes = droppedIn.load();
    stats.droppedOutBytes = droppedOut.load();
    stats.droppedFetches = droppedFetches.load();
    stats.droppedSends = droppedSends.load();
    if (isOpen())
    {
        stats.underruns = (*connection)[mixStream].xruns.load();
        stats.overruns = (*connection)[musicStream].xruns.load() + (*connection)[notMixStream].xruns.load();
    }
    return stats;
}
