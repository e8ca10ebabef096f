/*
 * Adapts a pair of PipeWire streams to the SAODEV device's interface: open connects them, and the
 * other methods then work directly on their rings and counters. The input, output and wait methods
 * dereference streams without a check, so they need an open that got as far as creating it. Only
 * the two xrun getters can be called earlier, as they look at opened first.
 */
#include "Engine/SaodevPipeWireStreams.h"
#include "Platform/PulseNames.h"

SaodevPipeWireStreams::SaodevPipeWireStreams() = default;

SaodevPipeWireStreams::~SaodevPipeWireStreams()
{
    opened.store (false);
    streams.reset();
}

// An empty string means success. Both devices in hardware must hold a value, and the block length
// is ignored because the quantum is fixed.
juce::String SaodevPipeWireStreams::open (const SaodevHardware& hardware, int sampleRate, int)
{
    streams = std::make_unique<PipeWireStreams> (juce::String (PulseNames::applicationName) + " SAODEV");

    juce::String error;
    if (! streams->connect (error))
        return error;
    if (! streams->hasNode (hardware.source->name))
        return hardware.source->description + ": not a PipeWire node";
    if (! streams->hasNode (hardware.sink->name))
        return hardware.sink->description + ": not a PipeWire node";

    // The order matters: input() and output() rely on capture being index 0 and playback index 1.
    const std::vector<PipeWireStreams::StreamSetup> setups {
        { "Zuvtone engine input", hardware.source->name, true, false, true },
        { "Zuvtone engine output", hardware.sink->name, false, false, true } };
    // At 44100 Hz this is 88200 frames, or 705600 bytes for each ring.
    const auto ringBytes = (size_t) (sampleRate * ringMs / 1000) * PipeWireStreams::bytesPerFrame;
    if (! streams->connectStreams (setups, sampleRate, quantumFrames, ringBytes, &arrival, error))
        return error;

    opened.store (true);
    return {};
}

size_t SaodevPipeWireStreams::getOutputLump() const
{
    return (size_t) quantumFrames * PipeWireStreams::bytesPerFrame;
}

bool SaodevPipeWireStreams::waitForInput (size_t numBytes, const juce::Thread& thread)
{
    // The wait is sliced so that a thread's exit request or a failed stream is noticed even if
    // nothing signals arrival. A wake alone doesn't end the loop; the conditions are simply tested
    // again.
    while (! thread.threadShouldExit() && ! input().failed.load() && input().ring.size() < numBytes)
        arrival.wait (waitSliceMs);
    return ! thread.threadShouldExit() && ! input().failed.load();
}

void SaodevPipeWireStreams::wake()
{
    arrival.signal();
}

bool SaodevPipeWireStreams::hasFailed()
{
    return input().failed.load() || output().failed.load();
}

size_t SaodevPipeWireStreams::getInputBytes()
{
    return input().ring.size();
}

void SaodevPipeWireStreams::discardInput (size_t numBytes)
{
    input().ring.discard (numBytes);
}

void SaodevPipeWireStreams::readInput (void* destination, size_t numBytes)
{
    input().ring.read (destination, numBytes);
}

size_t SaodevPipeWireStreams::getOutputBytes()
{
    return output().ring.size();
}

void SaodevPipeWireStreams::writeOutput (const void* data, size_t numBytes)
{
    output().ring.write (data, numBytes);
}

juce::uint32 SaodevPipeWireStreams::getInputOverruns() const
{
    return opened.load() ? (*streams)[0].xruns.load() : 0;
}

juce::uint32 SaodevPipeWireStreams::getOutputUnderruns() const
{
    return opened.load() ? (*streams)[1].xruns.load() : 0;
}
