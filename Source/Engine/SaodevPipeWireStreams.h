#pragma once

#include "Engine/PipeWireStreams.h"
#include "Engine/SaodevStreams.h"

#include <memory>

/** SAODEV's streams as nodes of PipeWire's graph, without its Pulse server in
    between: through that server a block of input came in the server's lumps,
    often two blocks at once, and each side paid a hop. Input and output go
    through lock-free rings that PipeWire's real-time data thread fills and
    empties a small quantum at a time (quantumFrames, as the card link asks),
    so a block is ready a quantum after its last frame was recorded. */
class SaodevPipeWireStreams : public SaodevStreams
{
public:
    static constexpr int quantumFrames = 128;
    static constexpr int ringMs = 2000;          // room in each ring, far beyond the device's stall limit
    static constexpr int waitSliceMs = 50;       // how often a wait for input looks at the thread and the streams

    SaodevPipeWireStreams();
    ~SaodevPipeWireStreams() override;

    juce::String open (const SaodevHardware&, int sampleRate, int blockFrames) override;
    size_t getOutputLump() const override;
    bool waitForInput (size_t numBytes, const juce::Thread&) override;
    void wake() override;
    bool hasFailed() override;
    size_t getInputBytes() override;
    void discardInput (size_t numBytes) override;
    void readInput (void* destination, size_t numBytes) override;
    size_t getOutputBytes() override;
    void writeOutput (const void* data, size_t numBytes) override;
    juce::uint32 getInputOverruns() const override;
    juce::uint32 getOutputUnderruns() const override;

private:
    PipeWireStreams::Stream& input()  { return (*streams)[0]; }
    PipeWireStreams::Stream& output() { return (*streams)[1]; }

    std::unique_ptr<PipeWireStreams> streams;
    std::atomic<bool> opened { false };
    WakeSignal arrival;
};
