// Test plug-ins that misbehave once they run, the way a broken third-party
// VST 2 module can: while they work they halve their input (so their output
// is told apart from the dry signal), then, by build setting,
//   ZUV_BAD_CRASH_AFTER_BLOCKS   crash in the process callback after that many blocks,
//   ZUV_BAD_LOOP_AFTER_BLOCKS    never return from it after that many blocks,
//   ZUV_BAD_EDITOR_CRASHES       crash when their editor is opened.
// The program must survive each with the voice on stream. No JUCE.

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    long blocks = 0;

    void misbehave()
    {
        ++blocks;
       #ifdef ZUV_BAD_CRASH_AFTER_BLOCKS
        if (blocks > ZUV_BAD_CRASH_AFTER_BLOCKS)
            *(volatile int*) nullptr = 1;
       #endif
       #ifdef ZUV_BAD_LOOP_AFTER_BLOCKS
        if (blocks > ZUV_BAD_LOOP_AFTER_BLOCKS)
        {
            // Tests wait for this file to know the loop has begun.
            if (const char* marker = std::getenv ("ZUV_BAD_PLUGIN_MARKER"))
                if (FILE* f = std::fopen (marker, "w"))
                    std::fclose (f);
            for (volatile int spin = 0;; spin = spin + 1) {}
        }
       #endif
    }

    void VSTCALLBACK processReplacing (AEffect*, float** inputs, float** outputs, VstInt32 frames)
    {
        misbehave();
        for (int ch = 0; ch < 2; ++ch)
            for (VstInt32 i = 0; i < frames; ++i)
                outputs[ch][i] = inputs[ch][i] * 0.5f;
    }

    void VSTCALLBACK setParameter (AEffect*, VstInt32, float) {}
    float VSTCALLBACK getParameter (AEffect*, VstInt32) { return 0.0f; }

    ERect editorRect { 0, 0, 100, 200 };

    VstIntPtr VSTCALLBACK dispatcher (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
    {
        switch (opcode)
        {
            case effGetEffectName:
            case effGetProductString:
                std::strcpy (static_cast<char*> (ptr), ZUV_BAD_PLUGIN_NAME);
                return 1;
            case effGetVendorString:
                std::strcpy (static_cast<char*> (ptr), "Zuvtone tests");
                return 1;
            case effGetPlugCategory:
                return kPlugCategEffect;
            case effGetVstVersion:
                return 2400;
            case effEditGetRect:
                *static_cast<ERect**> (ptr) = &editorRect;
                return 1;
            case effEditOpen:
               #ifdef ZUV_BAD_EDITOR_CRASHES
                std::raise (SIGSEGV);
               #endif
                return 1;
            default:
                return 0;
        }
    }

    AEffect effect;
}

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback)
{
    std::memset (&effect, 0, sizeof (effect));
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatcher;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numPrograms = 0;
    effect.numParams = 0;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing
                 #ifdef ZUV_BAD_EDITOR_CRASHES
                   | effFlagsHasEditor
                 #endif
                   ;
    effect.uniqueID = ZUV_BAD_PLUGIN_ID;
    effect.version = 1;
    effect.processReplacing = processReplacing;
    return &effect;
}
