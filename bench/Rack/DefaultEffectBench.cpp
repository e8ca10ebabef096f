// The default effect as the program runs it: the built-in effect's graph with
// its two mono de-noise nodes ("Zuvtone降噪A" on the left, "Zuvtone降噪B" on
// the right) on the real de-noise module from "comps", at 48 kHz in blocks of
// 512. Reported as a real-time factor (seconds of audio per second of CPU)
// beside the same module hosted directly as one stereo instance in the same
// run: the effect does the work of that one instance, split over two.

#include "DenoiseModule.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/FilterGraph.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/RackFormats.h"
#include "App/ProgramFolder.h"
#include "support/SpeechSignals.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> stereoSpeechOverFan()
    {
        const auto clean = SpeechSignals::speech (rate);
        const auto noisy = SpeechSignals::mix (clean, SpeechSignals::noise (SpeechSignals::Noise::fan,
                                                                            clean.getNumSamples(), rate));
        juce::AudioBuffer<float> stereo (2, noisy.getNumSamples());
        stereo.copyFrom (0, 0, noisy, 0, 0, noisy.getNumSamples());
        stereo.copyFrom (1, 0, noisy, 0, 0, noisy.getNumSamples());
        return stereo;
    }

    /** Seconds of audio per second of CPU for the processor on the signal,
        looped in blocks until the benchmark has enough iterations. */
    void measureRealTimeFactor (benchmark::State& state, juce::AudioProcessor& processor,
                                const juce::AudioBuffer<float>& signal)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;
        juce::int64 samples = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            if (position + blockSize > signal.getNumSamples())
                position = 0;
            block.copyFrom (0, 0, signal, 0, position, blockSize);
            block.copyFrom (1, 0, signal, 1, position, blockSize);
            position += blockSize;
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            samples += blockSize;
        }
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.counters["realtime_factor"] = (double) samples / rate / seconds;
    }
}

// Reference: the de-noise module hosted directly, one stereo instance.
static void BM_DenoiseHostedDirectlyStereo (benchmark::State& state)
{
    const auto signal = stereoSpeechOverFan();
    auto plugin = loadDenoiseModule (juce::File (ZUV_DENOISE_PLUGIN), rate, blockSize, false);
    if (plugin == nullptr || signal.getNumSamples() == 0)
        return state.SkipWithError ("plug-in or espeak-ng missing");

    measureRealTimeFactor (state, *plugin, signal);
}
BENCHMARK (BM_DenoiseHostedDirectlyStereo)->Unit (benchmark::kMicrosecond)->MinTime (2.0);

// The built-in default effect, loaded from its file with the module in the
// data folder's "comps", as the program does.
static void BM_DefaultEffect (benchmark::State& state)
{
    const auto signal = stereoSpeechOverFan();
    const auto document = juce::parseXML (juce::File (ZUV_DEFAULT_EFFECT_XML));
    if (signal.getNumSamples() == 0 || document == nullptr)
        return state.SkipWithError ("espeak-ng or the default effect missing");

    // The data folder is the one the benchmark's main set up.
    juce::File (ZUV_DENOISE_PLUGIN).copyFileTo (getProgramFile ("comps/" + OutsideProcessors::denoiserFileName()));
    const auto efx = getProgramFile ("effect/default-bench.efx");
    const auto bytes = EffectFileFormat::encode (*document);
    efx.replaceWithData (bytes.getData(), bytes.getSize());

    juce::AudioPluginFormatManager formats;
    addRackFormats (formats);
    loadOutsideProcessors (formats);
    {
        FilterGraph filterGraph (formats);
        filterGraph.setUserSettings (nullptr);
        auto& graph = filterGraph.getGraph();
        graph.setPlayConfigDetails (2, 2, rate, blockSize);
        if (filterGraph.loadDocument (efx).failed() || OutsideProcessors::denoiserA() == nullptr)
            return state.SkipWithError ("the default effect did not load");

        graph.prepareToPlay (rate, blockSize);
        measureRealTimeFactor (state, graph, signal);
        state.counters["latency_samples"] = OutsideProcessors::denoiserA()->getLatencySamples();
        graph.releaseResources();
    }
    OutsideProcessors::releaseOutsideProcessors();
}
BENCHMARK (BM_DefaultEffect)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
