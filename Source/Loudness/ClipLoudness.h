#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** The loudness of the cheer clips, so that every clip plays at one loudness.

    A clip is measured once (decoded by the clip player program, mpg123, to
    float samples at 48 kHz, and measured by libebur128): its integrated
    loudness and true peak. Its playback gain brings it to targetLufs, never
    so far that its true peak would pass maxPeakDb, and within +-maxGainDb.
    The figures are kept in "setting/clip-loudness.xml" of the data folder
    (written through the atomic-write helper), keyed by the clip's path
    below the sound folder, with its size and time so that a replaced file is
    measured again.

    Clips are measured when imported, and any clip found unmeasured when it
    plays is measured after it started, for the next time (downloaded packs).
    Measuring runs on a thread of its own; gainDbFor() is quick (the hotkey
    thread plays clips) and any thread may call everything here. */
namespace ClipLoudness
{
    inline constexpr float targetLufs = -16.0f;
    inline constexpr float maxPeakDb = -1.0f;
    inline constexpr float maxGainDb = 12.0f;
    inline constexpr const char* fileName = "clip-loudness.xml";

    struct Figures
    {
        float integrated;   // LUFS
        float truePeak;     // dBTP
    };

    /** Decodes and measures a clip now (the caller's thread); nothing when it cannot be decoded. */
    std::optional<Figures> measure (const juce::File& clip);

    /** The playback gain for figures. */
    float gainDbFor (const Figures&);

    /** The stored gain of a clip, or nothing when it was not measured (or changed since). */
    std::optional<float> storedGainDb (const juce::File& clip);

    /** Measures the clips on the measuring thread and stores their figures. */
    void measureLater (const juce::Array<juce::File>& clips);

    /** Waits until the clips handed to measureLater so far are done (tests, the tool). */
    bool waitUntilMeasured (int timeoutMs);
}
