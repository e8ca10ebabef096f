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

    bytesPerMs = sampleRate / 1000 * 8;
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

int PulseCardLink::fetch (PulseStream& stream, void* destination, int capacity)
{
    PulseContext::Lock lock (*pulse);

    if (stream.hasFailedLocked())
        return -1;

    auto available = stream.getReadableBytes();
    const auto limit = (size_t) (2 * fragmentMs * bytesPerMs);

    if (available > limit)
    {
        const auto excess = (available - (size_t) (fragmentMs * bytesPerMs)) / 8 * 8;
        droppedIn.fetch_add ((juce::int64) stream.discard (excess));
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

    // Pulse's own view of how far behind the virtual microphone is; while it
    // is more than twice the target, new blocks are dropped until it catches up.
    const auto latency = mix->getLatencyMicros();
    if (latency.has_value() && *latency > 2 * targetMs * 1000)
    {
        droppedOut.fetch_add (numBytes);
        return true;
    }

    return mix->write (data, (size_t) numBytes);
}
