#pragma once

#include <juce_core/juce_core.h>

/** Offline rendering of an audio file through an effect file: the same graph
    and loader as the program, plug-ins from the program folder's "vst" and
    "comps". The input is read as stereo (a mono file feeds both channels, as
    the engine's microphone does); the output is a stereo WAV file of the
    same length, sample rate and bit depth. Message thread; needs JUCE's GUI
    initialised (plug-ins expect a message thread). */
namespace EffectRenderer
{
    juce::Result renderFile (const juce::File& effectFile, const juce::File& input, const juce::File& output,
                             int blockSize = 512);
}
