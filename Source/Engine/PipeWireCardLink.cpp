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

    // The broadcast ring's governor: firstCushionQuanta ahead at first. Its
    // level before a block dips to the cushion at least once in a window,
    // give or take the quantum the graph takes at a time: what stands above
    // that is backlog. One graph clock: no drift to learn, only a level to
    // bring back after a skipped cycle.
    PlaybackGovernor::Settings governed;
    governed.cushion = { firstCushionQuanta * quantum, bytesOf (largestCushionMs), bytesOf (cushionStepMs), bytesOf (quietMs),
                         bytesOf (startMs) };
    governed.slack = quantum;
    governed.stall = juce::jmax (bytesOf (stallMs), 2 * bytesOf (largestCushionMs));
    governed.window = bytesOf (windowMs);
    governed.readerLump = quantum;
    governed.learnsDrift = false;
    governed.sampleRate = sampleRate;
    governed.maxBlockFrames = sampleRate / 10;   // sends are a block or two of the engine's
    mixGovernor.prepare (governed, (*connection)[mixStream].xruns.load());
    playbackCushionNow.store (mixGovernor.getCushion());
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

    // The governor is the one place on the broadcast path where a stall of
    // the graph is absorbed (the audio thread hands each block straight here).
    auto& side = (*connection)[mixStream];
    const auto droppedBefore = mixGovernor.getDroppedBytes();
    const auto plan = mixGovernor.govern (static_cast<const std::int32_t*> (data), (size_t) juce::jmax (0, numBytes),
                                          side.ring.size(), side.xruns.load());
    playbackCushionNow.store (mixGovernor.getCushion());
    if (const auto dropped = mixGovernor.getDroppedBytes() - droppedBefore; dropped > 0)
    {
        droppedOut.fetch_add (dropped);
        droppedSends.fetch_add (1);
    }

    if (plan.silence > 0)
        side.ring.writeSilence (plan.silence);
    if (plan.bytes == 0)
        return true;

    const auto written = side.ring.write (plan.data, plan.bytes);
    mixGovernor.wrote (written);
    if (written < plan.bytes)
    {
        droppedOut.fetch_add ((juce::int64) (plan.bytes - written));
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
