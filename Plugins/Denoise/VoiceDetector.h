// Zuvtone's de-noise plug-in: telling the voice from the noise, frame by frame.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include <array>
#include <vector>

/** Decides for each frame of one channel whether it may be learnt as noise.

    Steady noise is whatever is left where nobody speaks or sings, so a frame
    counts as noise only when both hold:
    - it is as quiet as the pauses: its level is within a few dB of the
      lowest level of the last 12 seconds (a held note of up to about ten
      seconds never becomes the floor, a pause before it stays in view);
      after 3 seconds without any voice, of the last 3 seconds only (nobody
      is singing: a fan switched on is learnt within about 3 s, not 12);
    - it is not a voice: a voice is periodic (a clear pitch between 60 and
      1000 Hz) and its pitch moves, as every sung or spoken pitch does. A
      pitch that stands dead still for a quarter of a second is a machine
      (mains hum, a fan's tone) and counts as noise again.

    The second rule alone keeps a note that starts with the very first
    sample; the first alone keeps a note over noise that is periodic too.
    Everything happens in prepare-time buffers: analyse() runs on the audio
    thread and neither allocates nor locks. */
class VoiceDetector
{
public:
    VoiceDetector (double sampleRate, int frameSize);

    void reset();

    /** Audio thread: takes the next frame (frameSize samples). */
    void analyse (const float* frame);

    /** The last frame may be learnt as noise. */
    bool isNoise() const noexcept       { return quiet && ! voice; }
    /** The last frame is a voice (periodic with a moving pitch). */
    bool isVoice() const noexcept       { return voice; }

private:
    double periodicity (double& foundPitch) const;
    void updateFloor (float levelDb);

    const int frameSize;
    const int decimation;
    const double analysisRate;
    const int minLag, maxLag;

    // The decimated, whitened signal of the last 48 ms (a ring, oldest first
    // from writePosition).
    std::vector<float> history;
    mutable std::vector<float> ordered;
    int writePosition = 0;
    float decimatorSum = 0.0f;
    int decimatorCount = 0;
    float lastDecimated = 0.0f;

    // Level floor: the minimum of each half second, for the last 12 seconds.
    static constexpr int floorSlots = 24;
    std::array<float, floorSlots> slotMinimum {};
    int slot = 0, framesInSlot = 0;
    const int framesPerSlot;
    float smoothedDb = -200.0f;
    int framesSinceVoice = 0;
    const int framesOfVoiceMemory;

    // The pitches of the last quarter second (0 = not periodic).
    std::vector<double> recentPitches;
    int pitchPosition = 0;

    bool quiet = true, voice = false;
};
