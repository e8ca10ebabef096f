/*
 * Opens a record and a playback stream on one shared Pulse connection and moves audio bytes
 * between them and the caller. open has to come before the waiting, reading and writing calls,
 * since those use the stream pointers unchecked. These calls hold the connection's lock around
 * their stream access, and waitForInput sleeps on that connection until an event or wake() lets it
 * look again.
 */
#include "Engine/SaodevPulseStreams.h"
#include "Engine/AudioThreads.h"

SaodevPulseStreams::SaodevPulseStreams (PulseContext& context) : pulse (context)
{
}

SaodevPulseStreams::~SaodevPulseStreams()
{
    // The streams were made on a connection held by reference, so that connection has to outlive
    // this object.
    playback.reset();
    record.reset();
}

juce::String SaodevPulseStreams::open (const SaodevHardware& hardware, int sampleRate, int blockFrames)
{
    // Bytes in one block of two float channels: 256 frames give 256 * 2 * 4 = 2048.
    const auto blockBytes = (juce::uint32) (blockFrames * 2 * (int) sizeof (float));

    PulseStream::Settings in;
    in.direction = PulseStream::Direction::record;
    in.device = hardware.source->name;
    in.sampleRate = sampleRate;
    in.channels = 2;
    in.format = PulseStream::SampleFormat::float32;
    in.fragmentSize = blockBytes;

    PulseStream::Settings out = in;
    out.direction = PulseStream::Direction::playback;
    out.device = hardware.sink->name;
    // out began as a copy of in, so the fragment size meant for recording is cleared here.
    out.fragmentSize = 0;
    // With 2048-byte blocks this asks for 4096 bytes queued, and one block each for prebuffer and
    // request size.
    out.targetLength = 2 * blockBytes;
    out.prebuffer = blockBytes;
    out.minRequest = blockBytes;

    record = std::make_unique<PulseStream> (pulse, "Zuvtone engine input");
    playback = std::make_unique<PulseStream> (pulse, "Zuvtone engine output");

    if (! record->connect (in))
        return hardware.source->description + ": " + record->getLastError();
    if (! playback->connect (out))
        return hardware.sink->description + ": " + playback->getLastError();

    {
        PulseContext::Lock lock (pulse);
        // The server may grant another size than the one asked for, so the granted figure is kept.
        outputLump = (size_t) playback->getGranted().minRequest;
    }

    // The connection's own thread hands the audio on: real-time too.
    pulse.raiseEventThread (AudioThreads::priority);
    return {};
}

size_t SaodevPulseStreams::getOutputLump() const
{
    return outputLump;
}

bool SaodevPulseStreams::waitForInput (size_t numBytes, const juce::Thread& thread)
{
    PulseContext::Lock lock (pulse);
    // The conditions are tested again after each event, which may concern playback or bring less
    // than numBytes.
    while (! thread.threadShouldExit() && ! record->hasFailedLocked() && record->getReadableBytes() < numBytes)
        pulse.waitForEvent();
    // An exit or a failure gives false even when enough input has arrived.
    return ! thread.threadShouldExit() && ! record->hasFailedLocked();
}

void SaodevPulseStreams::wake()
{
    // Without a mainloop there is nothing to signal, so no lock is taken.
    if (pulse.getMainloop() != nullptr)
    {
        PulseContext::Lock lock (pulse);
        pulse.signal();
    }
}

bool SaodevPulseStreams::hasFailed()
{
    PulseContext::Lock lock (pulse);
    return record->hasFailedLocked() || playback->hasFailedLocked();
}

size_t SaodevPulseStreams::getInputBytes()
{
    PulseContext::Lock lock (pulse);
    return record->getReadableBytes();
}

void SaodevPulseStreams::discardInput (size_t numBytes)
{
    PulseContext::Lock lock (pulse);
    record->discard (numBytes);
}

void SaodevPulseStreams::readInput (void* destination, size_t numBytes)
{
    PulseContext::Lock lock (pulse);
    record->read (destination, numBytes);
}

size_t SaodevPulseStreams::getOutputBytes()
{
    PulseContext::Lock lock (pulse);
    return playback->getQueuedBytes();
}

void SaodevPulseStreams::writeOutput (const void* data, size_t numBytes)
{
    PulseContext::Lock lock (pulse);
    playback->write (data, numBytes);
}

juce::uint32 SaodevPulseStreams::getInputOverruns() const
{
    return record != nullptr ? record->getXruns() : 0;
}

juce::uint32 SaodevPulseStreams::getOutputUnderruns() const
{
    return playback != nullptr ? playback->getXruns() : 0;
}
