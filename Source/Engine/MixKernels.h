#pragma once

#include "Engine/GainRamp.h"

#include <cstdint>

/** The per-sample loops of the engine's real-time mix (EngineDeviceManager),
    each the exact arithmetic of one mix step, written so that the compiler
    vectorises them: contiguous arrays that do not overlap, no calls and no
    branches inside the loops (a variant per switch state), every level
    hoisted out of the loop as the value the step uses.

    Bit-exactness is the contract: every function gives the same bits as the
    plain loop in its comment, operation for operation, in the precision and
    order written there. Where a quicker form is used (the card conversion) it
    is one that cannot give other bits, checked per block, with the plain loop
    as the fall-back.

    Audio thread; no allocation, no locks. n >= 0; pointers to n samples
    (card: 2n values), and no two arrays of one call overlap. The file needs
    no JUCE: it is built once more per instruction set for the tests. */
namespace MixKernels
{
    /** target[k] = level * source[k] * boost / 100.0f, single precision.
        Returns the largest magnitude written, as AudioBuffer::getMagnitude
        gives it, or -1 where that could differ from a plain maximum: a block
        of zeros only (getMagnitude can return -0) or one with a NaN. */
    float scaleMic (const float* source, float* target, int n, float level, float boost) noexcept;

    /** One block of interleaved 32-bit card samples to two channels:
        left[k] = (float) ((double) card[2k] * (1.0 / 2147483647.0) * level / 100.0),
        right[k] the same of card[2k + 1], computed in double precision. */
    void cardToFloat (const std::int32_t* card, float* left, float* right, int n, double level) noexcept;

    /** True for the levels at which cardToFloat's one-factor product is known
        to equal the formula for every card value (it then skips its check). */
    bool isExactCardLevel (double level) noexcept;

    /** One monitor channel: out[k] = music[k]; out[k] += voice[k] when voice
        is given; out[k] += notMix[k] when notMix is given; then
        out[k] = out[k] * level / 100.0f, all single precision. */
    void monitor (float* out, const float* music, const float* voice, const float* notMix, int n, float level) noexcept;

    /** The broadcast mix: with music given (stereo mix), voice[c][k] += music[c][k]
        first (the voice bus keeps the sum). Then for c = 0, 1:
        v = (double) (level * voice[c][k] / 100.0f) * 2147483648.0, limited to
        +-2147483646, truncated towards zero, stored as card[2k + c]. */
    void broadcast (float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                    std::int32_t* card, int n, float level) noexcept;

    //==============================================================================
    // The same steps while a gain moves (GainRamp): the level of sample k is
    // segment.at (k), in the precision of the step it replaces. Used only for
    // the blocks in which a gain changes; a steady block takes the functions
    // above, so a level that holds still gives their exact bits.

    /** target[k] = (float) gain.at (k) * source[k] / 100.0f, where the gain is
        level * boost. Returns the peak as scaleMic does. */
    float scaleMicRamp (const float* source, float* target, int n, GainRamp::Segment gain) noexcept;

    /** cardToFloat with the level of sample k = level.at (k). */
    void cardToFloatRamp (const std::int32_t* card, float* left, float* right, int n, GainRamp::Segment level) noexcept;

    /** out[k] = (music[k] + voiceGain.at (k) * voice[k] [+ notMix[k]]) * level.at (k) / 100.0f;
        voice given, notMix may be null. */
    void monitorRamp (float* out, const float* music, const float* voice, GainRamp::Segment voiceGain,
                      const float* notMix, int n, GainRamp::Segment level) noexcept;

    /** broadcast with voice[c][k] += musicGain.at (k) * music[c][k] when music
        is given and the recording level of sample k = level.at (k). */
    void broadcastRamp (float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                        GainRamp::Segment musicGain, std::int32_t* card, int n, GainRamp::Segment level) noexcept;
}
