#pragma once

#include "Engine/AudioRing.h"
#include "Platform/WakeSignal.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>
#include <vector>

/** Streams of libpipewire on a connection of their own, each handing audio
    between PipeWire's real-time data thread and one thread of ours through a
    lock-free ring (AudioRing): the native PipeWire side of the card link and
    of the SAODEV device. Two channels of 32 bits a frame (S32 or F32), at one
    rate, each stream asking the graph for the same quantum.

    - A capture stream's process callback puts each of the graph's lumps into
      its ring and signals the arrival event; a playback stream's plays what
      its ring holds, and silence where the ring ran dry (counted once a run).
    - Each stream targets one node by name (a sink, a sink's monitor, a
      source) and never follows another: when that node goes, or the server
      fails, every stream counts as failed, and the user stops.
    - The callbacks only copy and count; the rings are allocated at connect.
      client-rt.conf makes the data thread real-time (PipeWire's own module).

    Not thread-safe but for the Stream members each side shares: connect and
    destroy from one thread. */
class PipeWireStreams
{
public:
    static constexpr size_t bytesPerFrame = 8;   // two channels of 32 bits

    struct StreamSetup
    {
        const char* name = "";       // the stream's name as the server lists it
        juce::String target;         // the node's name
        bool capture = false;
        bool ofMonitor = false;      // a capture of what the target sink plays
        bool floatSamples = false;   // F32, else S32
    };

    /** What the data thread and the stream's user share. */
    struct Stream
    {
        AudioRing ring;
        std::atomic<bool> failed { false };          // an error, or the target node went
        std::atomic<size_t> largestLump { 0 };       // capture: the largest lump the graph handed over
        std::atomic<juce::uint32> xruns { 0 };       // capture: lumps without room; playback: runs dry
    };

    explicit PipeWireStreams (const juce::String& appName);
    ~PipeWireStreams();

    /** Connects and lists the server's audio nodes; false (error set) when no server answers. */
    bool connect (juce::String& error);

    /** After connect: whether the server has an audio device node of this name. */
    bool hasNode (const juce::String& name) const;

    /** Connects the streams (rings of ringBytes each), waits until the server
        has their nodes; false (error set) when one failed. */
    bool connectStreams (const std::vector<StreamSetup>&, int sampleRate, int quantumFrames, size_t ringBytes,
                         WakeSignal* arrival, juce::String& error);

    /** The streams in the order of their setups. */
    Stream& operator[] (size_t index);
    const Stream& operator[] (size_t index) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (PipeWireStreams)
};
