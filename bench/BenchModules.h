#pragma once

#include "Engine/EngineDeviceManager.h"
#include "Rack/OutsideProcessors.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The program's own outside modules in a benchmark, found and loaded as the
    program finds and loads them: from "comps" next to the executable (the
    build puts them there beside every benchmark, as beside the program),
    through loadOutsideProcessors() for the built-in nodes, through the
    engine's own de-noise instances for its purification. Kept for a scope;
    the graphs that hold wrapper nodes must go first. */
class BenchModules
{
public:
    explicit BenchModules (juce::AudioPluginFormatManager& formats) { loadOutsideProcessors (formats); }
    ~BenchModules() { OutsideProcessors::releaseOutsideProcessors(); }

    /** Which modules run: for the benchmark's label. */
    static juce::String describe (const EngineDeviceManager* engine)
    {
        const auto name = [] (const juce::AudioPluginInstance* p, const juce::File& file)
        { return p != nullptr ? file.getFileName() : juce::String ("none"); };

        auto text = "rack de-noise " + name (OutsideProcessors::denoiserA(), OutsideProcessors::denoiserFile())
                    + ", voice changer " + name (OutsideProcessors::voiceChanger(), OutsideProcessors::voiceChangerFile());
        if (engine != nullptr)
            text << ", engine de-noise "
                 << (engine->hasDenoisers() ? OutsideProcessors::denoiserFile().getFileName() : juce::String ("none"));
        return text;
    }

    /** The engine's purification alone (benchmarks without a rack). */
    static juce::String describeEngine (const EngineDeviceManager& engine)
    {
        return "engine de-noise "
               + (engine.hasDenoisers() ? OutsideProcessors::denoiserFile().getFileName() : juce::String ("none"));
    }
};
