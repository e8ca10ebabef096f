#pragma once

#include <array>

/** Trims the broadcast's gain slowly toward a loudness target.

    It looks at the loudness of the signal before its own gain: every 100 ms
    the momentary loudness of the last 400 ms. The level it aims at is a gated
    short-term loudness: the energy mean of the last 3 s of those blocks,
    leaving out blocks under an absolute gate, blocks far under the window's
    level (the pauses of speech, the silence between songs) and the blocks
    next to those, whose 400 ms reach into the pause. While
    the newest block is far under that level, and with too little sound in
    the window, the gain holds still: a pause never pumps the level up. The gain moves toward (target - level) at most maxRateDbPerSecond
    and stays within +-maxGainDb. Switched off, it goes back to 0 dB at the
    same rate.

    A plain object for the meter thread (and tests); not thread-safe. */
class LoudnessTarget
{
public:
    static constexpr double blockSeconds = 0.1;
    static constexpr int windowBlocks = 30;                 // 3 s
    static constexpr int minimumActiveBlocks = 10;          // 1 s of sound in the window
    static constexpr float absoluteGateLufs = -50.0f;
    static constexpr float relativeGateLu = 8.0f;
    /** A newest block this far under the window's level is a pause starting
        (or ending): the gain holds for it. */
    static constexpr float pauseLu = 6.0f;
    static constexpr float maxRateDbPerSecond = 0.8f;
    static constexpr float maxGainDb = 24.0f;

    /** The targets the user can choose, in LUFS; 0 is off. */
    static constexpr std::array<int, 4> choices { 0, -14, -16, -23 };

    /** 0 switches the target off; other values are a target in LUFS. */
    void setTarget (int lufs) noexcept;
    int getTarget() const noexcept { return target; }

    /** One block: the momentary loudness (LUFS, or below the gate for
        silence) of the signal before this gain. Returns the gain in dB. */
    float update (float momentaryBeforeGain) noexcept;

    float getGainDb() const noexcept { return gainDb; }

    /** The gated short-term level of the window, or a value under the gate
        when there is too little sound in it. */
    float getWindowLevel() const noexcept;

    void reset() noexcept;

private:
    int target = 0;
    float gainDb = 0.0f;
    std::array<float, windowBlocks> blocks {};
    int filled = 0, next = 0;
};
