#include "Engine/MixKernels.h"

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// The kernels are built three times on x86-64, for the baseline, for AVX2
// and for AVX-512 machines (wider registers, the same IEEE operations), and
// the loader picks one. The build keeps floating-point contraction off for
// this file, so no multiply and add is ever fused into an FMA with another
// rounding. (The tests build this file once more per instruction set, without
// clones and under another namespace name, to run every variant here.)
// Not under ThreadSanitizer: the loader runs the clones' resolver before the
// sanitizer's runtime is up, and the instrumented resolver crashes.
#if ! defined (ZUV_MIX_KERNEL)
 #if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__) && ! defined (__SANITIZE_THREAD__)
  #define ZUV_MIX_KERNEL __attribute__ ((target_clones ("default", "arch=x86-64-v3", "arch=x86-64-v4")))
 #else
  #define ZUV_MIX_KERNEL
 #endif
#endif

#define ZUV_INLINE inline __attribute__ ((always_inline))

namespace
{
    constexpr double fromCardScale = 1.0 / 2147483647.0;
    constexpr double cardLimit = 2147483646.0;

    //==============================================================================
    // The card conversion. The exact form rounds three times in double
    // precision (by the scale, by the level, by 100) and once to float. The
    // quick form multiplies by one factor, scale * level / 100, itself rounded
    // twice. Both doubles lie within three roundings (3 x 2^-53 relative) of
    // the true value, so they are less than 6 units in the last place of its
    // binade apart: at most 12 steps of the bit pattern, where a power of two
    // lies between them. Rounding to float can only part them where a float
    // rounding boundary (the midpoint of two floats, whose low 29 mantissa
    // bits are 1 followed by zeros) lies between them, so a quick value more
    // than 16 steps from every such boundary rounds to the same float. Closer
    // values (about one sample in seventeen million) send the block to the
    // exact form. Card values are integers and levels whole per cent, so the
    // value is 0 or far inside float's normal range. At most levels not one
    // card value needs the exact form, and the check is left out there
    // (exactCardLevels below).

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

    ZUV_INLINE void cardToFloatExact (const std::int32_t* __restrict card, float* __restrict left, float* __restrict right,
                                      int n, double level) noexcept
    {
        for (int k = 0; k < n; ++k)
            left[k] = (float) ((double) card[2 * k] * fromCardScale * level / 100.0);
        for (int k = 0; k < n; ++k)
            right[k] = (float) ((double) card[2 * k + 1] * fromCardScale * level / 100.0);
    }

    template <bool checked>
    ZUV_INLINE bool cardToFloatQuick (const std::int32_t* __restrict card, float* __restrict left, float* __restrict right,
                                      int n, double factor) noexcept
    {
        std::uint64_t near = 0;
        for (int k = 0; k < n; ++k)
        {
            const auto l = (double) card[2 * k] * factor;
            const auto r = (double) card[2 * k + 1] * factor;
            left[k] = (float) l;
            right[k] = (float) r;
            if constexpr (checked)
                near |= nearFloatBoundary (l) | nearFloatBoundary (r);
        }
        return (near >> 63) != 0;
    }

    // The levels from 0 to 200 per cent at which the one-factor product gives
    // the exact form's float for every one of the 2^32 card values, so that
    // the block needs no check (bit L of word L / 64; found by trying every
    // value, see the engine's mix kernel tests). The few values that differ
    // at the other levels are caught by the check.
    constexpr std::uint64_t exactCardLevels[4] = { 0x201c497e069e2621ull, 0xa6aaa150ba613d54ull, 0x4fecb40b257b13b2ull, 0x000000000000010aull };

    // Both forms assume round-to-nearest, the default, which nothing in the
    // program changes; a plug-in that left another rounding mode on the audio
    // thread gets the exact form.
    ZUV_INLINE bool roundsToNearest() noexcept
    {
       #if defined (__SSE2__)
        return (_mm_getcsr() & 0x6000u) == 0;
       #else
        return std::fegetround() == FE_TONEAREST;
       #endif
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
    ZUV_INLINE std::int32_t toCard (float v) noexcept
    {
        const auto scaled = v * 2147483648.0f;
        auto card = (std::int32_t) std::min (std::max (-2147483648.0f, scaled), 2147483520.0f);
        card = scaled >= 2147483648.0f ? (std::int32_t) cardLimit : card;
        card = scaled <= -2147483648.0f ? -(std::int32_t) cardLimit : card;
        return card;
    }

    template <bool withMusic>
    ZUV_INLINE void broadcastLoop (float* __restrict voiceLeft, float* __restrict voiceRight,
                                   const float* __restrict musicLeft, const float* __restrict musicRight,
                                   std::int32_t* __restrict card, int n, float level) noexcept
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

bool MixKernels::isExactCardLevel (double level) noexcept
{
    const auto whole = (int) level;
    return level >= 0.0 && level <= 200.0 && (double) whole == level
            && ((exactCardLevels[whole / 64] >> (whole % 64)) & 1u) != 0;
}

ZUV_MIX_KERNEL
void MixKernels::cardToFloat (const std::int32_t* card, float* left, float* right, int n, double level) noexcept
{
    const auto factor = fromCardScale * level / 100.0;

    if (! roundsToNearest())
        cardToFloatExact (card, left, right, n, level);
    else if (isExactCardLevel (level))
        cardToFloatQuick<false> (card, left, right, n, factor);
    else if (cardToFloatQuick<true> (card, left, right, n, factor))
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
                            std::int32_t* card, int n, float level) noexcept
{
    if (musicLeft != nullptr && musicRight != nullptr)
        broadcastLoop<true> (voiceLeft, voiceRight, musicLeft, musicRight, card, n, level);
    else
        broadcastLoop<false> (voiceLeft, voiceRight, musicLeft, musicRight, card, n, level);
}

//==============================================================================
// The gliding kernels. Segment::at (k) holds a select; the loops here take it
// apart instead: up to where a ramp ends the gain is from + step * (k + 1),
// from there its target, so every part is a plain loop that vectorises.
namespace
{
    using Segment = GainRamp::Segment;

    ZUV_INLINE int rampEnd (const Segment& g, int n) noexcept { return std::clamp (g.length - 1, 0, n); }

    template <bool ramps>
    ZUV_INLINE double gainAt (const Segment& g, int k) noexcept
    {
        if constexpr (ramps)
            return g.from + g.step * (double) (k + 1);
        else
            return g.to;
    }

    /** Runs body<aRamps, bRamps> (begin, end) over the parts of [0, n) in
        which each of two segments either ramps or holds. */
    template <typename Body>
    ZUV_INLINE void overParts (const Segment& a, const Segment& b, int n, Body&& body) noexcept
    {
        const auto endA = rampEnd (a, n), endB = rampEnd (b, n);
        const auto first = std::min (endA, endB), last = std::max (endA, endB);
        body (std::true_type{}, std::true_type{}, 0, first);
        if (endA > endB)
            body (std::true_type{}, std::false_type{}, first, last);
        else
            body (std::false_type{}, std::true_type{}, first, last);
        body (std::false_type{}, std::false_type{}, last, n);
    }

    template <bool ramps>
    ZUV_INLINE std::uint32_t scaleMicPart (const float* __restrict source, float* __restrict target, int begin, int end,
                                           const Segment& gain) noexcept
    {
        std::uint32_t peak = 0;
        for (int k = begin; k < end; ++k)
        {
            const auto v = (float) gainAt<ramps> (gain, k) * source[k] / 100.0f;
            target[k] = v;
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            peak = std::max (peak, bits & 0x7fffffffu);
        }
        return peak;
    }

    template <bool ramps>
    ZUV_INLINE void cardPart (const std::int32_t* __restrict card, float* __restrict left, float* __restrict right,
                              int begin, int end, const Segment& level) noexcept
    {
        for (int k = begin; k < end; ++k)
        {
            const auto l = gainAt<ramps> (level, k);
            left[k] = (float) ((double) card[2 * k] * fromCardScale * l / 100.0);
            right[k] = (float) ((double) card[2 * k + 1] * fromCardScale * l / 100.0);
        }
    }

    template <bool withNotMix, bool voiceRamps, bool levelRamps>
    ZUV_INLINE void monitorPart (float* __restrict out, const float* __restrict music, const float* __restrict voice,
                                 const Segment& voiceGain, const float* __restrict notMix, int begin, int end,
                                 const Segment& level) noexcept
    {
        for (int k = begin; k < end; ++k)
        {
            auto v = music[k] + (float) gainAt<voiceRamps> (voiceGain, k) * voice[k];
            if constexpr (withNotMix)
                v += notMix[k];
            out[k] = v * (float) gainAt<levelRamps> (level, k) / 100.0f;
        }
    }

    template <bool withMusic, bool musicRamps, bool levelRamps>
    ZUV_INLINE void broadcastPart (float* __restrict voiceLeft, float* __restrict voiceRight,
                                   const float* __restrict musicLeft, const float* __restrict musicRight,
                                   const Segment& musicGain, std::int32_t* __restrict card, int begin, int end,
                                   const Segment& level) noexcept
    {
        for (int k = begin; k < end; ++k)
        {
            auto l = voiceLeft[k];
            auto r = voiceRight[k];
            if constexpr (withMusic)
            {
                const auto g = (float) gainAt<musicRamps> (musicGain, k);
                l += g * musicLeft[k];
                r += g * musicRight[k];
                voiceLeft[k] = l;
                voiceRight[k] = r;
            }
            const auto recording = (float) gainAt<levelRamps> (level, k);
            card[2 * k] = toCard (recording * l / 100.0f);
            card[2 * k + 1] = toCard (recording * r / 100.0f);
        }
    }
}

ZUV_MIX_KERNEL
float MixKernels::scaleMicRamp (const float* source, float* target, int n, GainRamp::Segment gain) noexcept
{
    const auto end = rampEnd (gain, n);
    const auto peak = std::max (scaleMicPart<true> (source, target, 0, end, gain),
                                scaleMicPart<false> (source, target, end, n, gain));

    if (peak == 0 || peak > 0x7f800000u)
        return -1.0f;

    float magnitude;
    std::memcpy (&magnitude, &peak, sizeof magnitude);
    return magnitude;
}

ZUV_MIX_KERNEL
void MixKernels::cardToFloatRamp (const std::int32_t* card, float* left, float* right, int n, GainRamp::Segment level) noexcept
{
    // The held rest is the fixed-level conversion, which gives the same bits quicker.
    const auto end = rampEnd (level, n);
    cardPart<true> (card, left, right, 0, end, level);
    cardToFloat (card + 2 * end, left + end, right + end, n - end, level.to);
}

ZUV_MIX_KERNEL
void MixKernels::monitorRamp (float* out, const float* music, const float* voice, GainRamp::Segment voiceGain,
                              const float* notMix, int n, GainRamp::Segment level) noexcept
{
    overParts (voiceGain, level, n, [&] (auto voiceRamps, auto levelRamps, int begin, int end)
    {
        if (notMix != nullptr)
            monitorPart<true, voiceRamps, levelRamps> (out, music, voice, voiceGain, notMix, begin, end, level);
        else
            monitorPart<false, voiceRamps, levelRamps> (out, music, voice, voiceGain, notMix, begin, end, level);
    });
}

ZUV_MIX_KERNEL
void MixKernels::broadcastRamp (float* voiceLeft, float* voiceRight, const float* musicLeft, const float* musicRight,
                                GainRamp::Segment musicGain, std::int32_t* card, int n, GainRamp::Segment level) noexcept
{
    overParts (musicGain, level, n, [&] (auto musicRamps, auto levelRamps, int begin, int end)
    {
        if (musicLeft != nullptr && musicRight != nullptr)
            broadcastPart<true, musicRamps, levelRamps> (voiceLeft, voiceRight, musicLeft, musicRight, musicGain, card,
                                                         begin, end, level);
        else
            broadcastPart<false, musicRamps, levelRamps> (voiceLeft, voiceRight, musicLeft, musicRight, musicGain, card,
                                                          begin, end, level);
    });
}
