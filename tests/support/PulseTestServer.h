#pragma once

#include "support/ProgramProcess.h"

#include <juce_core/juce_core.h>
#include <memory>

/** A second private PulseAudio server for one test, beside the one the test
    environment runs: started from the given .pa lines (the native protocol
    line comes first, added here), in a folder of its own, stopped by PID.
    For tests that need a server with other devices, e.g. none at all. */
class PulseTestServer
{
public:
    explicit PulseTestServer (const juce::StringArray& scriptLines);
    ~PulseTestServer();

    /** Whether the server answered within a few seconds of the start. */
    bool isReady() const noexcept { return ready; }

    /** The value for PULSE_SERVER ("unix:<socket>"). */
    juce::String getAddress() const;

private:
    juce::File folder;
    std::unique_ptr<ProgramProcess> process;
    bool ready = false;
};

/** Points PULSE_SERVER at another address while it lives (libpulse reads it
    at every connect). */
class ScopedPulseServer
{
public:
    explicit ScopedPulseServer (const juce::String& address);
    ~ScopedPulseServer();

private:
    juce::String previous;
    bool hadPrevious = false;
};

/** A program that plays silence until it is destroyed (paplay on /dev/zero),
    as a music player would; device empty means the default sink. */
class PlayingStream
{
public:
    PlayingStream (const juce::String& clientName, const juce::String& device = {});
    bool isRunning() const { return process != nullptr && process->isRunning(); }

private:
    std::unique_ptr<ProgramProcess> process;
};

/** The full path of a program on PATH (empty when missing). */
juce::String findProgram (const juce::String& name);
