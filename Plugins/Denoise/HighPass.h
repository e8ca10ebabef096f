// Zuvtone's de-noise plug-in: a second-order high-pass section.
// Copyright (C) 2026 the Zuvtone developers. GPL-3.0-or-later.
#pragma once

#include <cmath>

/** A second-order high-pass (RBJ) with its state, in transposed direct form
    II; the coefficients change only in setCutoff. process() runs on the audio
    thread. */
struct HighPass
{
    /** Q 0.7071 is a Butterworth section; a 4th-order Butterworth is two
        sections with Q 0.5412 and 1.3066. */
    void setCutoff (double hz, double sampleRate, double q = 0.70710678)
    {
        const auto w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
        const auto alpha = std::sin (w) / (2.0 * q);
        const auto cosw = std::cos (w);
        const auto a0 = 1.0 + alpha;
        b0 = (float) ((1.0 + cosw) / 2.0 / a0);
        b1 = (float) (-(1.0 + cosw) / a0);
        b2 = b0;
        a1 = (float) (-2.0 * cosw / a0);
        a2 = (float) ((1.0 - alpha) / a0);
    }

    float process (float x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void process (float* s, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            s[i] = process (s[i]);
    }

    void reset() noexcept { z1 = z2 = 0.0f; }

    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};
