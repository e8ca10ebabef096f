#include "Engine/MixKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The kernels are built twice on x86-64, for the baseline and for AVX2
// machines (wider registers, the same IEEE operations), and the loader picks
// one. The build keeps floating-point contraction off for this file, so no
// multiply and add is ever fused into an FMA with other rounding.
#if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__)
 #define ZUV_MIX_KERNEL __attribute__ ((target_clones ("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
 #define ZUV_MIX_KERNEL
#endif

#define ZUV_INLINE inline __attribute__ ((always_inline))

namespace
{
    constexpr double fromCardScale = 1.0 / 2147483647.0;
    constexpr double cardLimit = 2147483646.0;

    //==============================================================================
    // The card conversion. The exact form rounds three times in double
    // precision (by the scale, by the level, by 100) and once to float. The
    // quick form multiplies by one factor, scale * level / 100, rounded twice
    // on its own: its double differs from the exact one by less than 6.1 units
    // of the last place (both are the true value within 3 roundings), at most
    // 13 steps of the double's bit pattern where a power of two lies between
    // them. Rounding to float can only part the two where a float rounding
    // boundary (the midpoint of two floats, whose low 29 mantissa bits are
    // 1 followed by zeros) lies between them, so a quick value that is more
    // than 16 steps from every such boundary rounds to the same float. Values
    // closer (about one sample in ten million) send the block to the exact
    // form. Card values are integers and levels whole per cent, so the value
    // is 0 or far inside float's normal range.

    constexpr std::uint32_t boundaryWindow = 16;

    // All ones in the top bit when d is within [boundary - 16, boundary + 15]:
    // adding 16 - boundary leaves the low 29 bits in [0, 31] (a carry above
    // bit 28 is masked off), so bits 5 to 28 are all zero and subtracting 1
    // borrows through the top. Integer adds and masks only, which every
    // vector width has; the caller ORs the results and tests the top bit.
    ZUV_INLINE std::uint64_t nearFloatBoundary (double d) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &d, sizeof bits);
        return ((bits + (boundaryWindow - 0x10000000u)) & 0x1fffffe0u) - 1;
    }

    ZUV_INLINE void cardToFloatExact (const juce::int32* __restrict card, float* __restrict left, float* __restrict right,
                                      int n, double level) noexcept
    {
        for (int k = 0; k < n; ++k)
            left[k] = (float) ((double) card[2 * k] * fromCardScale * level / 100.0);
        for (int k = 0; k < n; ++k)
            right[k] = (float) ((double) card[2 * k + 1] * fromCardScale * level / 100.0);
    }

    ZUV_INLINE bool cardToFloatQuick (const juce::int32* __restrict card, float* __restrict left, float* __restrict right,
                                      int n, double factor) noexcept
    {
        std::uint64_t near = 0;
        for (int k = 0; k < n; ++k)
        {
            const auto l = (double) card[2 * k] * factor;
            const auto r = (double) card[2 * k + 1] * factor;
            left[k] = (float) l;
            right[k] = (float) r;
            near |= nearFloatBoundary (l) | nearFloatBoundary (r);
        }
        return (near >> 63) != 0;
    }

    //==============================================================================
    template <bool withVoice, bool withNotMix>
    ZUV_INLINE void monitorLoop (float* __restrict out, const float* __restrict music, const float* __restrict voice,
                                 const float* __restrict notMix, int n, float level) noexcept
    {
        for (int k = 0; k < n; ++k)
        {
            auto v = music[k];
            if constexpr (withVoice)
                v += voice[k];
            if constexpr (withNotMix)
                v += notMix[k];
            out[k] = v * level / 100.0f;
        }
    }

    // A broadcast sample: (int32) jlimit (-2147483646.0, 2147483646.0, (double) v * 2147483648.0).
    // Scaling by 2^31 is exact in float as in double (or overflows to an
    // infinity, which the limit treats alike), and no float lies strictly
    // between 2147483520 and 2^31: a float product is beyond the limit exactly
    // when it is at least 2^31 in magnitude, and otherwise converts as the
    // double would. Eight or sixteen samples a register instead of four or
    // eight. A NaN (which x86 converts to INT_MIN) takes the lower clamp
    // (the max's operand order), so it converts to INT_MIN too, in range.
    ZUV_INLINE juce::int32 toCard (float v) noexcept
    {
        const auto scaled = v * 2147483648.0f;
        auto card = (juce::int32) std::min (std::max (-2147483648.0f, scaled), 2147483520.0f);
        card = scaled >= 2147483648.0f ? (juce::int32) cardLimit : card;
        card = scaled <= -2147483648.0f ? -(juce::int32) cardLimit : card;
        return card;
    }

    template <bool withMusic>
    ZUV_INLINE void broadcastLoop (float* __restrict voiceLeft, float* __restrict voiceRight,
                                   const float* __restrict musicLeft, const float* __restrict musicRight,
                                   juce::int32* __restrict card, int n, float level) noexcept
    {
        for (int k = 0; k < n; ++k)
        {
            auto l = voiceLeft[k];
            auto r = voiceRight[k];
            if constexpr (withMusic)
            {
                l += musicLeft[k];
                r += musicRight[k];
                voiceLeft[k] = l;
                voiceRight[k] = r;
            }
            card[2 * k] = toCard (level * l / 100.0f);
            card[2 * k + 1] = toCard (level * r / 100.0f);
        }
    }
}

//==============================================================================
ZUV_MIX_KERNEL
float MixKernels::scaleMic (const float* __restrict source, float* __restrict target, int n, float level, float boost) noexcept
{
    // The peak as the largest magnitude's bit pattern: for magnitudes (sign
    // bit cleared) integer order is float order, and any NaN pattern is above
    // infinity's.
    std::uint32_t peak = 0;
    for (int k = 0; k < n; ++k)
    {
        const auto v = level * source[k] * boost / 100.0f;
        target[k] = v;
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        peak = std::max (peak, bits & 0x7fffffffu);
    }

    if (peak == 0 || peak > 0x7f800000u)
        return -1.0f;

    float magnitude;
    std::memcpy (&magnitude, &peak, sizeof magnitude);
    return magnitude;
}

ZUV_MIX_KERNEL
void MixKernels::cardToFloat (const juce::int32* card, float* left, float* right, int n, double level) noexcept
{
    if (cardToFloatQuick (card, left, right, n, fromCardScale * level / 100.0))
        cardToFloatExact (card, left, right, n, level);
}

ZUV_MIX_KERNEL
void MixKernels::monitor (float* out, const float* music, const float* voice, const float* notMix, int n, float level) noexcept
{
    if (voice != nullptr)
    {
        if (notMix != nullptr) monitorLoop<true, true> (out, music, voice, notMix, n, level);
        else                   monitorLoop<true, false> (out, music, voice, notMix, n, level);
    }
    else
    {
        if (notMix != nullptr) monitorLoop<false, true> (out, music, voice, notMix, n, level);
        else                   monitorLoop<false, false> (out, music, voice, notMix, n, level);
    }
}

ZUV_MIX_KERNEL
void MixKernels::broadcast (float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                            juce::int32* card, int n, float level) noexcept
{
    if (musicLeft != nullptr && musicRight != nullptr)
        broadcastLoop<true> (voiceLeft, voiceRight, musicLeft, musicRight, card, n, level);
    else
        broadcastLoop<false> (voiceLeft, voiceRight, musicLeft, musicRight, card, n, level);
}
