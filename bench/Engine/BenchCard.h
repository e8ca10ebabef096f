#pragma once

#include "Platform/PulseContext.h"

#include <juce_core/juce_core.h>

/** What the engine benchmarks run on: a private program and config folder,
    the virtual card at the engine's rate, extra modules the benchmark loads,
    and the SAODEV hardware chosen in the card's driver settings as the
    switcher would write it. Needs a Pulse server (scripts/test-env.sh, either
    server); everything it loads goes again at the end. */
struct BenchCard
{
    explicit BenchCard (int sampleRate);
    ~BenchCard();

    /** Loads a module for the run; false when the server refuses it. */
    bool load (const juce::String& module, const juce::String& argument);

    /** SAODEV records from the source and plays to the first sink that is
        neither the card's nor one of the excluded ones, blocks of the buffer
        choice (1 = 220, 2 = 441 frames at 44100 Hz). Waits up to two seconds
        for the source to be listed (PipeWire lists a new one late). */
    bool chooseHardware (const juce::String& sourceName, int bufferChoice, const juce::StringArray& excludedSinks = {});

    juce::File home;
    PulseContext control { "engine bench" };
    juce::Array<juce::uint32> modules;
    bool ready = false;   // the card is up
    juce::String problem; // why not, or which later step failed
};
