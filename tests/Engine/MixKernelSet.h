#pragma once

#include "Engine/GainRamp.h"

#include <cstdint>
#include <vector>

/** The mix kernels of one instruction set, for tests that run every variant:
    the one the engine uses (picked when the program loads) and, on x86-64,
    the baseline and AVX2 builds, compiled again for the tests under their own
    names (tests/Engine/CMakeLists.txt). */
struct MixKernelSet
{
    const char* name;
    bool needsAvx2;
    float (*scaleMic) (const float*, float*, int, float, float) noexcept;
    void (*cardToFloat) (const std::int32_t*, float*, float*, int, double) noexcept;
    bool (*isExactCardLevel) (double) noexcept;
    void (*monitor) (float*, const float*, const float*, const float*, int, float) noexcept;
    void (*broadcast) (float*, float*, const float*, const float*, std::int32_t*, int, float) noexcept;
    float (*scaleMicRamp) (const float*, float*, int, GainRamp::Segment) noexcept;
    void (*cardToFloatRamp) (const std::int32_t*, float*, float*, int, GainRamp::Segment) noexcept;
    void (*monitorRamp) (float*, const float*, const float*, GainRamp::Segment, const float*, int, GainRamp::Segment) noexcept;
    void (*broadcastRamp) (float*, float*, const float*, const float*, GainRamp::Segment, std::int32_t*, int, GainRamp::Segment) noexcept;

    /** False for a variant this processor cannot run. */
    bool runsHere() const;
};

/** The variants built into this test program, the engine's own first. */
const std::vector<const MixKernelSet*>& getMixKernelSets();
