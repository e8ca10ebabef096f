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

    this->sampleRate = sampleRate;
    musicBacklog = {};
    notMixBacklog = {};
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

int PulseCardLink::fetch (PulseStream& stream, Backlog& backlog, void* destination, int capacity)
{
    PulseContext::Lock lock (*pulse);

    if (stream.hasFailedLocked())
        return -1;

    // The size of the stream's readable part is the link's own figure, no
    // latency report. Deliveries are lumpy (PipeWire hands whole quanta, a
    // busy machine delays any server's sends by tens of milliseconds, and the
    // engine then runs two blocks back to back without a fetch between them),
    // so what a stream holds is partly the cushion that rides these out, and
    // only what stays beyond it is a backlog. Two cuts, both down to that
    // cushion of two fragments:
    // - a stall: more than stallMs at once (a sink that stalled for a second
    //   and caught up), at once;
    // - a standing backlog: when even the smallest readable part seen at the
    //   fetches over a window was above three fragments.
    const auto fragment = (size_t) fragmentOf (stream);
    const auto cushion = 2 * fragment;
    const auto window = (size_t) (sampleRate * windowMs / 1000) * 8;
    const auto stall = juce::jmax (4 * fragment, (size_t) (sampleRate * stallMs / 1000) * 8);
    auto available = stream.getReadableBytes();
    size_t cut = 0;

    backlog.smallest = juce::jmin (backlog.smallest, available);

    if (available > stall)
        cut = available - cushion;
    else if (backlog.read >= window && backlog.smallest > cushion + fragment)
        cut = backlog.smallest - cushion;

    if (cut > 0 || backlog.read >= window)
        backlog = {};

    if (cut > 0)
    {
        droppedIn.fetch_add ((juce::int64) stream.discard (cut / 8 * 8));
        droppedFetches.fetch_add (1);
        available = stream.getReadableBytes();
    }

    const auto count = juce::jmin (available, (size_t) capacity) / 8 * 8;
    const auto done = stream.read (destination, count);
    backlog.read += done;
    return (int) done;
}

int PulseCardLink::fetchMusic (void* destination, int capacity)
{
    return music != nullptr ? fetch (*music, musicBacklog, destination, capacity) : -1;
}

int PulseCardLink::fetchNotMix (void* destination, int capacity)
{
    return notMix != nullptr ? fetch (*notMix, notMixBacklog, destination, capacity) : -1;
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
