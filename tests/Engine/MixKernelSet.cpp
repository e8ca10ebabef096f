// Compiled once for the engine's own kernels and, with MIX_KERNEL_SET_NAME,
// MIX_KERNEL_SET_LABEL and the MixKernels namespace renamed on the command
// line, once next to each extra build of Source/Engine/MixKernels.cpp.

#include "MixKernelSet.h"
#include "Engine/MixKernels.h"

#if defined (MIX_KERNEL_SET_NAME)

namespace
{
    bool runsHere()
    {
       #if defined (MIX_KERNEL_SET_NEEDS_AVX2)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("bmi2");
       #else
        return true;
       #endif
    }
}

extern const MixKernelSet MIX_KERNEL_SET_NAME;
const MixKernelSet MIX_KERNEL_SET_NAME { MIX_KERNEL_SET_LABEL, runsHere, MixKernels::scaleMic, MixKernels::cardToFloat,
                                         MixKernels::isExactCardLevel, MixKernels::monitor, MixKernels::broadcast };

#else

#if defined (ZUV_TEST_MIX_KERNEL_VARIANTS)
extern const MixKernelSet mixKernelsBaseline, mixKernelsAvx2;
#endif

const juce::Array<const MixKernelSet*>& getMixKernelSets()
{
    static const MixKernelSet engine { "engine's", [] { return true; }, MixKernels::scaleMic, MixKernels::cardToFloat,
                                       MixKernels::isExactCardLevel, MixKernels::monitor, MixKernels::broadcast };
   #if defined (ZUV_TEST_MIX_KERNEL_VARIANTS)
    static const juce::Array<const MixKernelSet*> sets { &engine, &mixKernelsBaseline, &mixKernelsAvx2 };
   #else
    static const juce::Array<const MixKernelSet*> sets { &engine };
   #endif
    return sets;
}

#endif
