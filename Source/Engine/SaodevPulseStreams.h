#pragma once

#include "Engine/SaodevStreams.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseStream.h"

#include <memory>

/** SAODEV's streams through the Pulse server (PulseAudio, or PipeWire's Pulse
    server where PipeWire's own streams cannot connect): a record stream asking
    for block-sized fragments and a playback stream of two blocks' target
    length, on the device's connection. */
class SaodevPulseStreams : public SaodevStreams
{
public:
    explicit SaodevPulseStreams (PulseContext&);
    ~SaodevPulseStreams() override;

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
    PulseContext& pulse;
    std::unique_ptr<PulseStream> record, playback;
    size_t outputLump = 0;
};
