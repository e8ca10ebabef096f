#pragma once

#include "Platform/PulseNames.h"
#include "support/AudioSignals.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

/** What a streaming program records from the virtual microphone (zuvvad_mic)
    for about the given time: parec's raw float32le stereo at 44100 Hz. */
inline std::vector<float> recordCardMic (const TempProgramFolder& folder, int milliseconds)
{
    const auto file = folder.file ("mic.raw");
    file.deleteFile();
    {
        ProgramProcess parec ({ "/usr/bin/parec", "--raw", "-d", PulseNames::micSource, "--format=float32le",
                                "--rate=44100", "--channels=2", "--latency-msec=10", file.getFullPathName() },
                              juce::StringPairArray());
        juce::Thread::sleep (milliseconds);   // the length of the recording
    }
    return AudioSignals::readRaw (file);
}
