#include "Engine/PulseCardLink.h"
#include "Engine/AudioThreads.h"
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
    const auto server = pulse->getServerInfo();
    onPipeWire = server.has_value() && server->serverName.containsIgnoreCase ("PipeWire");
    record.fragmentSize = onPipeWire ? fragment : (juce::uint32) (sampleRate * recordFragmentMs / 1000 * 8);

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

    music->setArrivalEvent (arrivalEvent);
    notMix->setArrivalEvent (arrivalEvent);

    record.device = PulseNames::monitorOf (PulseNames::musicSink);
    const auto musicFragment = record.fragmentSize;
    auto ok = music->connect (record);
    record.device = PulseNames::monitorOf (PulseNames::listenSink);
    if (! onPipeWire)
        record.fragmentSize = (juce::uint32) (sampleRate * listenFragmentMs / 1000 * 8);
    ok = ok && notMix->connect (record);
    ok = ok && mix->connect (playback);

    if (! ok)
    {
        lastError = music->getLastError() + notMix->getLastError() + mix->getLastError();
        close();
        return false;
    }

    // The connection's own thread hands the audio on: real-time too.
    pulse->raiseEventThread (AudioThreads::priority);

    const auto bytesOf = [sampleRate] (int ms) { return (size_t) (sampleRate * ms / 1000) * 8; };
    {
        PulseContext::Lock lock (*pulse);
        metrics.music = music->getGranted();
        metrics.mix = mix->getGranted();
        cushionFragment = fragment;
        metrics.recordFragment = juce::jmax (musicFragment, music->getGranted().fragmentSize / 8 * 8);
        metrics.recordCushion = cushionOf (*music);
        metrics.playbackCushion = juce::jmax (fragment, metrics.mix.minRequest / 8 * 8);
        const auto largestCushion = juce::jmax (bytesOf (largestCushionMs), (size_t) metrics.playbackCushion);
        metrics.playbackStall = (juce::uint32) juce::jmax (bytesOf (stallMs), (size_t) (4 * metrics.playbackCushion),
                                                           2 * largestCushion);
        // The broadcast stream's governor; what the null sinks' stalls while
        // they start cost says nothing of the machine. The queue's estimate
        // moves in the server's requests: PulseAudio asks for a minimum
        // request at a time, so it reads up to that much high (the slack).
        PlaybackGovernor::Settings governed;
        governed.cushion = { metrics.playbackCushion, largestCushion, bytesOf (cushionStepMs), bytesOf (quietMs), bytesOf (startMs) };
        governed.slack = fragment + metrics.mix.minRequest / 8 * 8;
        governed.stall = metrics.playbackStall;
        governed.window = bytesOf (windowMs);
        governed.sampleRate = sampleRate;
        governed.maxBlockFrames = sampleRate / 10;   // sends are a block or two of the engine's
        mixGovernor.prepare (governed, mix->getXruns());

        const auto recordLimits = [&] (const PulseStream& stream)
        {
            const auto cushion = (size_t) cushionOf (stream);
            return BacklogControl::Limits { cushion, cushion / 2, juce::jmax (bytesOf (stallMs), 2 * cushion), bytesOf (windowMs) };
        };
        musicBacklog.setLimits (recordLimits (*music));
        notMixBacklog.setLimits (recordLimits (*notMix));
    }

    silence.assign (juce::jmax (bytesOf (largestCushionMs), (size_t) metrics.playbackCushion), 0);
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

juce::uint32 PulseCardLink::cushionOf (const PulseStream& stream) const
{
    return 2 * juce::jmax (cushionFragment, stream.getGranted().fragmentSize / 8 * 8);
}

int PulseCardLink::fetch (PulseStream& stream, BacklogControl& backlog, void* destination, int capacity)
{
    PulseContext::Lock lock (*pulse);

    if (stream.hasFailedLocked())
        return -1;

    // The size of the stream's readable part is the link's own figure, no
    // latency report. A cut drops the oldest bytes.
    if (const auto cut = backlog.check (stream.getReadableBytes()) / 8 * 8; cut > 0)
    {
        droppedIn.fetch_add ((juce::int64) stream.discard (cut));
        droppedFetches.fetch_add (1);
    }

    const auto count = juce::jmin (stream.getReadableBytes(), (size_t) capacity) / 8 * 8;
    const auto done = stream.read (destination, count);
    backlog.passed (done);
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

int PulseCardLink::getPending (PulseStream* stream)
{
    if (stream == nullptr)
        return 0;

    PulseContext::Lock lock (*pulse);
    return stream->hasFailedLocked() ? 0 : (int) (stream->getReadableBytes() / 8 * 8);
}

int PulseCardLink::getPendingMusic()
{
    return getPending (music.get());
}

int PulseCardLink::getPendingNotMix()
{
    return getPending (notMix.get());
}

int PulseCardLink::discardMusic (int numBytes)
{
    if (music == nullptr || numBytes <= 0)
        return 0;

    PulseContext::Lock lock (*pulse);
    return music->hasFailedLocked() ? 0 : (int) music->discard ((size_t) numBytes / 8 * 8);
}

bool PulseCardLink::sendMix (const void* data, int numBytes)
{
    if (mix == nullptr)
        return false;

    PulseContext::Lock lock (*pulse);

    if (mix->hasFailedLocked())
        return false;

    // What the broadcast stream holds, by its own flow control. Writing
    // ahead of the server's request by at most the cushion and a block or
    // two also keeps that estimate true: libpulse hides how far a stream is
    // ahead. On the broadcast path a stall of the card's sink is absorbed
    // here, in the governor, and only here; a stall of the streamer thread
    // before it never reaches the sink (the streamer sends the newest 20 ms).
    const auto droppedBefore = mixGovernor.getDroppedBytes();
    const auto plan = mixGovernor.govern (static_cast<const std::int32_t*> (data), (size_t) juce::jmax (0, numBytes),
                                          mix->getQueuedBytes(), mix->getXruns());
    if (const auto dropped = mixGovernor.getDroppedBytes() - droppedBefore; dropped > 0)
    {
        droppedOut.fetch_add (dropped);
        droppedSends.fetch_add (1);
    }

    if (plan.silence > 0 && ! mix->write (silence.data(), plan.silence))
        return false;
    if (plan.bytes == 0)
        return true;

    mixGovernor.wrote (plan.bytes);
    return mix->write (plan.data, plan.bytes);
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
