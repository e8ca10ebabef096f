// What the de-noise module does to voices and noises, as each de-noise node
// of the default effect runs it (one mono instance at its strongest, 48 kHz,
// blocks of 512), in figures:
//  - speech (espeak-ng, English and Chinese) over white, pink, brown noise
//    and a fan: dB less noise in the pauses, in all and per band (20-100 Hz,
//    100-300 Hz, 300 Hz-1 kHz, above 1 kHz), change of the speech level, and
//    the delay found by cross-correlation;
//  - a held sung note (C4, harmonics, 5.5 Hz vibrato, 6 s at -20 dBFS, from
//    the first sample): its level change after 0.5, 1, 1.5, 3 and 5.5 s.
// Beside the module just built, the same figures of another build of it when
// ZUV_DENOISE_REFERENCE names its file (an earlier version, to compare in the
// same run).

#include "DenoiseModule.h"
#include "support/SpeechSignals.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <cstdlib>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::File referenceModule()
    {
        const auto* path = std::getenv ("ZUV_DENOISE_REFERENCE");
        return path != nullptr ? juce::File (path) : juce::File();
    }

    juce::AudioBuffer<float> denoise (const juce::File& module, const juce::AudioBuffer<float>& input, int& latency)
    {
        auto plugin = loadDenoiseModule (module, rate, blockSize, true);
        if (plugin == nullptr)
            return {};
        latency = plugin->getLatencySamples();

        // An older build may take only stereo: a silent second channel then.
        const auto channels = juce::jmax (1, plugin->getTotalNumInputChannels());
        juce::AudioBuffer<float> output (channels, input.getNumSamples());
        output.clear();
        output.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start,
                                            juce::jmin (blockSize, output.getNumSamples() - start));
            plugin->processBlock (block, midi);
        }
        return output;
    }

    juce::AudioBuffer<float> band (const juce::AudioBuffer<float>& input, double low, double high)
    {
        juce::AudioBuffer<float> result (1, input.getNumSamples());
        result.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::IIRFilter highPass, lowPass;
            highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, low));
            highPass.processSamples (result.getWritePointer (0), result.getNumSamples());
            if (high > 0.0)
            {
                lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, high));
                lowPass.processSamples (result.getWritePointer (0), result.getNumSamples());
            }
        }
        return result;
    }

    void speechFigures (benchmark::State& state, const juce::File& module)
    {
        if (! module.existsAsFile())
            return state.SkipWithError ("no module (ZUV_DENOISE_REFERENCE names one)");

        using SpeechSignals::Language;
        using SpeechSignals::Noise;
        const auto language = state.range (0) == 0 ? Language::english : Language::chinese;
        const auto kind = (Noise) state.range (1);
        const auto clean = SpeechSignals::speech (rate, language);
        if (clean.getNumSamples() == 0)
            return state.SkipWithError ("espeak-ng missing");

        const auto noisy = SpeechSignals::mix (clean, SpeechSignals::noise (kind, clean.getNumSamples(), rate));
        int latency = 0;
        const auto output = denoise (module, noisy, latency);
        if (output.getNumSamples() == 0)
            return state.SkipWithError ("the module did not load");

        const auto delay = SpeechSignals::findDelay (noisy, output, 2000);
        const auto all = SpeechSignals::measure (clean, noisy, output, delay, rate);
        state.counters["pause_db"] = all.pauseReductionDb;
        state.counters["speech_db"] = all.speechChangeDb;
        state.counters["delay_ms"] = 1000.0 * delay / rate;
        state.counters["latency_ms"] = 1000.0 * latency / rate;

        const struct { const char* name; double low, high; } bands[] = {
            { "pause_20_100", 20.0, 100.0 }, { "pause_100_300", 100.0, 300.0 },
            { "pause_300_1k", 300.0, 1000.0 }, { "pause_1k_up", 1000.0, 0.0 } };
        for (const auto& b : bands)
            state.counters[b.name] = SpeechSignals::measure (clean, band (noisy, b.low, b.high), band (output, b.low, b.high),
                                                             delay, rate).pauseReductionDb;
        state.SetLabel (std::string (language == Language::english ? "English over " : "Chinese over ")
                        + SpeechSignals::nameOf (kind));
        for (auto _ : state) {}
    }

    void noteFigures (benchmark::State& state, const juce::File& module)
    {
        if (! module.existsAsFile())
            return state.SkipWithError ("no module (ZUV_DENOISE_REFERENCE names one)");

        const auto note = SpeechSignals::sungNote (rate, 261.63, 6.0, -20.0, 0.0, 0.5);
        int latency = 0;
        const auto output = denoise (module, note, latency);
        if (output.getNumSamples() == 0)
            return state.SkipWithError ("the module did not load");

        const auto step = (int) (rate / 10);
        double worst = 0.0;
        for (int start = (int) (0.05 * rate); start + step <= (int) (5.95 * rate); start += step)
        {
            const auto change = SpeechSignals::levelDb (output, start + latency, step) - SpeechSignals::levelDb (note, start, step);
            worst = std::abs (change) > std::abs (worst) ? change : worst;
        }
        for (double at : { 0.5, 1.0, 1.5, 3.0, 5.5 })
        {
            const auto start = (int) (at * rate);
            state.counters["at_" + juce::String (at, 1).replace (".", "_").toStdString() + "s_db"]
                = SpeechSignals::levelDb (output, start + latency, step) - SpeechSignals::levelDb (note, start, step);
        }
        state.counters["worst_db"] = worst;
        for (auto _ : state) {}
    }
}

static void BM_DenoiseSpeech (benchmark::State& state)        { speechFigures (state, juce::File (ZUV_DENOISE_PLUGIN)); }
static void BM_DenoiseSpeechReference (benchmark::State& state) { speechFigures (state, referenceModule()); }
static void BM_DenoiseHeldNote (benchmark::State& state)      { noteFigures (state, juce::File (ZUV_DENOISE_PLUGIN)); }
static void BM_DenoiseHeldNoteReference (benchmark::State& state) { noteFigures (state, referenceModule()); }

// Languages 0 (English), 1 (Chinese) x noises 0 white, 1 fan, 2 pink, 3 brown.
BENCHMARK (BM_DenoiseSpeech)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 } })->Iterations (1);
BENCHMARK (BM_DenoiseSpeechReference)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 } })->Iterations (1);
BENCHMARK (BM_DenoiseHeldNote)->Iterations (1);
BENCHMARK (BM_DenoiseHeldNoteReference)->Iterations (1);
