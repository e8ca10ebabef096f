#include "Engine/PulseCardLink.h"
#include "Platform/PulseNames.h"

PulseCardLink::PulseCardLink() = default;

PulseCardLink::~PulseCardLink()
{
    close();
}

bool PulseCardLink::open (int sampleRate)
{
    close();

    pulse = std::make_unique<PulseContext> (juce::String (PulseNames::applicationName) + " card link");
    if (! pulse->connect())
    {
        lastError = "no Pulse server: " + pulse->getLastError();
        close();
        return false;
    }

    if (! pulse->findSink (PulseNames::mixSink) || ! pulse->findSink (PulseNames::musicSink)
        || ! pulse->findSink (PulseNames::listenSink))
    {
        lastError = "the virtual card is not there";
        close();
        return false;
    }

    const auto fragment = (juce::uint32) (sampleRate * fragmentMs / 1000 * 8);
    const auto target = (juce::uint32) (sampleRate * targetMs / 1000 * 8);

    PulseStream::Settings record;
    record.direction = PulseStream::Direction::record;
    record.sampleRate = sampleRate;
    record.format = PulseStream::SampleFormat::int32;
    record.fragmentSize = fragment;

    PulseStream::Settings playback = record;
    playback.direction = PulseStream::Direction::playback;
    playback.device = PulseNames::mixSink;
    playback.fragmentSize = 0;
    playback.targetLength = target;
    playback.prebuffer = fragment;
    playback.minRequest = fragment;

    music = std::make_unique<PulseStream> (*pulse, "music");
    notMix = std::make_unique<PulseStream> (*pulse, "listen only");
    mix = std::make_unique<PulseStream> (*pulse, "broadcast mix");

    record.device = PulseNames::monitorOf (PulseNames::musicSink);
    auto ok = music->connect (record);
    record.device = PulseNames::monitorOf (PulseNames::listenSink);
    ok = ok && notMix->connect (record);
    ok = ok && mix->connect (playback);

    if (! ok)
    {
        lastError = music->getLastError() + notMix->getLastError() + mix->getLastError();
        close();
        return false;
    }

    {
        PulseContext::Lock lock (*pulse);
        metrics.music = music->getGranted();
        metrics.mix = mix->getGranted();
        askedFragment = fragment;
        metrics.recordFragment = fragmentOf (*music);
        // What the server wants to hold, if it granted more than we asked.
        metrics.playbackTarget = juce::jmax (target, metrics.mix.targetLength / 8 * 8);
    }

    droppedIn.store (0);
    droppedOut.store (0);
    droppedFetches.store (0);
    droppedSends.store (0);
    opened.store (true);
    return true;
}

void PulseCardLink::close()
{
    opened.store (false);
    mix.reset();
    notMix.reset();
    music.reset();
    pulse.reset();
}

juce::uint32 PulseCardLink::fragmentOf (const PulseStream& stream) const
{
    return juce::jmax (askedFragment, stream.getGranted().fragmentSize / 8 * 8);
}

int PulseCardLink::fetch (PulseStream& stream, void* destination, int capacity)
{
    PulseContext::Lock lock (*pulse);

    if (stream.hasFailedLocked())
        return -1;

    // Two fragments is what a late wake-up or a lumpy delivery leaves; more
    // is a backlog (a sink that stalled and caught up), and only the newest
    // fragment of it is worth playing. The size of the stream's readable
    // part is the link's own figure, no latency report.
    const auto fragment = (size_t) fragmentOf (stream);
    auto available = stream.getReadableBytes();

    if (available > 2 * fragment)
    {
        droppedIn.fetch_add ((juce::int64) stream.discard ((available - fragment) / 8 * 8));
        droppedFetches.fetch_add (1);
        available = stream.getReadableBytes();
    }

    const auto count = juce::jmin (available, (size_t) capacity) / 8 * 8;
    return (int) stream.read (destination, count);
}

int PulseCardLink::fetchMusic (void* destination, int capacity)
{
    return music != nullptr ? fetch (*music, destination, capacity) : -1;
}

int PulseCardLink::fetchNotMix (void* destination, int capacity)
{
    return notMix != nullptr ? fetch (*notMix, destination, capacity) : -1;
}

bool PulseCardLink::sendMix (const void* data, int numBytes)
{
    if (mix == nullptr)
        return false;

    PulseContext::Lock lock (*pulse);

    if (mix->hasFailedLocked())
        return false;

    // What the broadcast stream holds, by its own flow control. Beyond the
    // target and a block the sink is not keeping up (stalled, or its clock is
    // slower than the engine's): the block goes, so the virtual microphone
    // never lags. The block of slack covers a server that asks late (PulseAudio
    // sends its requests from its main thread, which a busy machine delays).
    // Writing ahead of the server's request by at most two blocks also keeps
    // the estimate true: libpulse hides how far a stream is ahead.
    if (mix->getQueuedBytes() > (size_t) metrics.playbackTarget + (size_t) numBytes)
    {
        droppedOut.fetch_add (numBytes);
        droppedSends.fetch_add (1);
        return true;
    }

    return mix->write (data, (size_t) numBytes);
}

PulseCardLink::Stats PulseCardLink::getStats() const
{
    Stats stats;
    stats.droppedInBytes = droppedIn.load();
    stats.droppedOutBytes = droppedOut.load();
    stats.droppedFetches = droppedFetches.load();
    stats.droppedSends = droppedSends.load();
    if (mix != nullptr)
        stats.underruns = mix->getXruns();
    if (music != nullptr && notMix != nullptr)
        stats.overruns = music->getXruns() + notMix->getXruns();
    return stats;
}
