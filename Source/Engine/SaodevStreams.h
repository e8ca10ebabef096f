#pragma once

#include "Engine/SaodevHardware.h"

#include <juce_core/juce_core.h>

/** The SAODEV device's two hardware streams on one sound server: input from
    the chosen source, output to the chosen sink, two channels of float32.
    The device's thread waits for a block of input, reads it, and writes its
    block of output; what each side holds is the stream's own figure (never a
    latency report of the server). Through Pulse (SaodevPulseStreams) or
    PipeWire's own streams (SaodevPipeWireStreams). */
class SaodevStreams
{
public:
    virtual ~SaodevStreams() = default;

    /** Connects both streams; empty, or the failed device's description and why. */
    virtual juce::String open (const SaodevHardware&, int sampleRate, int blockFrames) = 0;

    /** What the server takes from the output at a time, in bytes (after open). */
    virtual size_t getOutputLump() const = 0;

    /** The device's thread: waits until numBytes of input are there, the
        streams failed or the thread should exit (wake() ends the wait);
        true when the input is there. */
    virtual bool waitForInput (size_t numBytes, const juce::Thread&) = 0;

    /** Any thread: ends a wait for input. */
    virtual void wake() = 0;

    // The device's thread:
    virtual bool hasFailed() = 0;
    virtual size_t getInputBytes() = 0;
    virtual void discardInput (size_t numBytes) = 0;
    virtual void readInput (void* destination, size_t numBytes) = 0;
    virtual size_t getOutputBytes() = 0;
    virtual void writeOutput (const void* data, size_t numBytes) = 0;

    /** Any thread: as the server or the rings counted them. */
    virtual juce::uint32 getInputOverruns() const = 0;
    virtual juce::uint32 getOutputUnderruns() const = 0;
};
