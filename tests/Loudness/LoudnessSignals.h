#pragma once

#include <vector>

/** Test signals of known true peak and loudness for the broadcast's loudness
    stage: interleaved stereo float. */
namespace LoudnessSignals
{
    /** A sine, both channels, amplitude and phase (radians) given. */
    std::vector<float> sine (double rate, double frequency, double amplitude, double phase, double seconds);

    /** Something like a stream: chords of music under a voice of noisy
        syllables, with a pause of pauseSeconds every 2.5 s of voice (music
        included when music is true). Seeded: the same every run. */
    std::vector<float> voiceAndMusic (double rate, double seconds, bool music = true, double pauseSeconds = 0.4);

    /** The same signal scaled to the integrated loudness (LUFS). */
    std::vector<float> atLoudness (std::vector<float> signal, double rate, float lufs);

    float integratedLoudness (const std::vector<float>& signal, double rate);
    float truePeak (const std::vector<float>& signal, double rate);
}
