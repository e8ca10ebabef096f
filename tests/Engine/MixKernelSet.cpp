// Compiled once for the engine's own kernels and, with MIX_KERNEL_SET_NAME,
// MIX_KERNEL_SET_LABEL and the MixKernels namespace renamed on the command
// line, once next to each extra build of Source/Engine/MixKernels.cpp. The
// extra builds hold only constant data and the kernels (no JUCE, no static
// constructors), so nothing of another instruction set runs unless called.

#include "MixKernelSet.h"
#include "Engine/MixKernels.h"

#if defined (MIX_KERNEL_SET_NAME)

 #if defined (MIX_KERNEL_SET_NEEDS_AVX2)
  #define MIX_KERNEL_SET_AVX2 true
 #else
  #define MIX_KERNEL_SET_AVX2 false
 #endif

extern const MixKernelSet MIX_KERNEL_SET_NAME;
constexpr MixKernelSet MIX_KERNEL_SET_NAME { MIX_KERNEL_SET_LABEL, MIX_KERNEL_SET_AVX2, MixKernels::scaleMic, MixKernels::cardToFloat,
                                             MixKernels::isExactCardLevel, MixKernels::monitor, MixKernels::broadcast,
        MixKernels::scaleMicRamp, MixKernels::cardToFloatRamp, MixKernels::monitorRamp, MixKernels::broadcastRamp };

#else

bool MixKernelSet::runsHere() const
{
   #if defined (__x86_64__) && defined (__GNUC__)
    if (needsAvx2)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("bmi2");
   #endif
    return ! needsAvx2;
}

#if defined (ZUV_TEST_MIX_KERNEL_VARIANTS)
extern const MixKernelSet mixKernelsBaseline, mixKernelsAvx2;
#endif

const std::vector<const MixKernelSet*>& getMixKernelSets()
{
    static const MixKernelSet engine { "engine's", false, MixKernels::scaleMic, MixKernels::cardToFloat,
                                       MixKernels::isExactCardLevel, MixKernels::monitor, MixKernels::broadcast,
        MixKernels::scaleMicRamp, MixKernels::cardToFloatRamp, MixKernels::monitorRamp, MixKernels::broadcastRamp };
   #if defined (ZUV_TEST_MIX_KERNEL_VARIANTS)
    static const std::vector<const MixKernelSet*> sets { &engine, &mixKernelsBaseline, &mixKernelsAvx2 };
   #else
    static const std::vector<const MixKernelSet*> sets { &engine };
   #endif
    return sets;
}

#endif
