// The program's own voice plug-ins (Plugins/), as the engine runs them:
//  - CPU per 441-frame block (10 ms at 44100 Hz) of the de-noise and the
//    voice-changer plug-in, loaded by the real VST 2 host, as a ratio to the
//    engine's own mix callback for the same block, timed in the same run;
//  - their latency: reported to the host, and measured on speech;
//  - the noise reduction of the two speech de-noise libraries considered,
//    side by side through the same chain (5 ms speexdsp frames, the 10 ms
//    frames WebRTC's module takes): dB less noise in the speech pauses, change
//    of the speech level, delay, and CPU per 10 ms of audio. Speech from
//    espeak-ng over white noise and over a fan, at 48000 Hz.

#include "Engine/MyAudioManager.h"
#include "support/SpeechSignals.h"
#include "../../Plugins/Denoise/DenoiseChannel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>

namespace
{
    constexpr int frames = 441;
    constexpr double engineRate = 44100.0;

    struct IdleLink : VirtualCardLink
    {
        bool open (int) override { return false; }
        void close() override {}
        bool isOpen() const override { return false; }
        int fetchMusic (void*, int) override { return 0; }
        int fetchNotMix (void*, int) override { return 0; }
        bool sendMix (const void*, int) override { return false; }
    };

    struct PassThrough : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const* in, int, float* const* out, int numOut, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOut; ++c)
                std::memcpy (out[c], in[c], sizeof (float) * (size_t) n);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    };

    /** Nanoseconds per block of the engine's mix callback (no purification). */
    double mixCallbackNs()
    {
        MyAudioManager engine (std::make_unique<IdleLink>());
        PassThrough graph;
        engine.addAudioCallback (&graph);
        engine.setEarReturn (true);
        engine.setStereoMix (true);
        std::vector<float> left (frames, 0.1f), right (frames, -0.1f), outLeft (frames), outRight (frames);
        std::vector<juce::int32> card (frames * 2, 1 << 20), back (frames * 2);
        const float* inputs[] = { left.data(), right.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };

        const auto block = [&]
        {
            auto& streamer = engine.getStreamer();
            streamer.getMusicQueue().write (card.data(), frames * 8);
            streamer.getNotMixQueue().write (card.data(), frames * 8);
            engine.audioDeviceIOCallback (inputs, 2, outputs, 2, frames);
            streamer.getRecordQueue().read (back.data(), frames * 8);
            benchmark::DoNotOptimize (back.data());
        };

        for (int i = 0; i < 1000; ++i)
            block();
        constexpr int calls = 20000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            block();
        engine.removeAudioCallback (&graph);
        return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / calls;
    }

    juce::AudioBuffer<float> speechOverFan (double rate)
    {
        const auto clean = SpeechSignals::speech (rate);
        return SpeechSignals::mix (clean, SpeechSignals::noise (SpeechSignals::Noise::fan, clean.getNumSamples(), rate));
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const char* file, double rate, int block)
    {
        static juce::AudioPluginFormatManager formats;
        if (formats.getNumFormats() == 0)
            formats.addDefaultFormats();
        juce::PluginDescription description;
        description.pluginFormatName = "VST";
        description.fileOrIdentifier = file;
        juce::String error;
        return formats.createPluginInstance (description, rate, block, error);
    }

    /** CPU per 441-frame block of the plug-in against the mix callback, and its latency. */
    void pluginBenchmark (benchmark::State& state, const char* file, std::function<void (juce::AudioPluginInstance&)> setUp)
    {
        auto plugin = load (file, engineRate, frames);
        const auto signal = speechOverFan (engineRate);
        if (plugin == nullptr || signal.getNumSamples() == 0)
        {
            state.SkipWithError ("plug-in or espeak-ng missing");
            return;
        }
        setUp (*plugin);
        plugin->prepareToPlay (engineRate, frames);

        // The latency, measured: the whole signal through, then the best match.
        juce::AudioBuffer<float> through (2, signal.getNumSamples());
        through.copyFrom (0, 0, signal, 0, 0, signal.getNumSamples());
        through.copyFrom (1, 0, signal, 0, 0, signal.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start + frames <= through.getNumSamples(); start += frames)
        {
            juce::AudioBuffer<float> block (through.getArrayOfWritePointers(), 2, start, frames);
            plugin->processBlock (block, midi);
        }
        const auto measured = SpeechSignals::findDelay (signal, through, (int) engineRate / 10);

        const auto mixNs = mixCallbackNs();
        juce::AudioBuffer<float> block (2, frames);
        int position = 0;
        const auto start = std::chrono::steady_clock::now();
        juce::int64 blocks = 0;
        for (auto _ : state)
        {
            if (position + frames > signal.getNumSamples())
                position = 0;
            block.copyFrom (0, 0, signal, 0, position, frames);
            block.copyFrom (1, 0, signal, 0, position, frames);
            position += frames;
            plugin->processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            ++blocks;
        }
        const auto pluginNs = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / (double) blocks;

        state.counters["plugin_ns"] = pluginNs;
        state.counters["mix_ns"] = mixNs;
        state.counters["ratio"] = pluginNs / mixNs;
        state.counters["cpu_percent_of_block"] = 100.0 * pluginNs / 1.0e7;
        state.counters["latency_ms"] = 1000.0 * plugin->getLatencySamples() / engineRate;
        state.counters["latency_measured_ms"] = 1000.0 * measured / engineRate;
    }
}

static void BM_DenoisePlugin441 (benchmark::State& state)
{
    pluginBenchmark (state, ZUV_DENOISE_PLUGIN, [] (juce::AudioPluginInstance& p)
    {
        p.getParameters()[6]->setValue (1.0f);
        p.getParameters()[7]->setValue (1.0f);
    });
}
BENCHMARK (BM_DenoisePlugin441)->Unit (benchmark::kMicrosecond);

static void BM_VoiceChangerPlugin441 (benchmark::State& state)
{
    pluginBenchmark (state, ZUV_VOICE_CHANGER_PLUGIN, [] (juce::AudioPluginInstance& p)
    {
        p.setCurrentProgram (1);   // 男变女: pitch and formants up
    });
}
BENCHMARK (BM_VoiceChangerPlugin441)->Unit (benchmark::kMicrosecond);

/** One library through the de-noise chain at strength 1 (threshold 0: the
    library alone, and 1: with the residual gate) on both noises. */
static void libraryBenchmark (benchmark::State& state, bool webrtc)
{
    constexpr double rate = 48000.0;
    const auto clean = SpeechSignals::speech (rate);
    if (clean.getNumSamples() == 0)
    {
        state.SkipWithError ("espeak-ng missing");
        return;
    }
    const auto threshold = (float) state.range (0);
    const auto make = [&] { return std::make_unique<DenoiseChannel> (webrtc ? makeWebRtcSuppressor ((int) rate)
                                                                             : makeSpeexSuppressor ((int) rate), rate); };

    double cpuNs = 0;
    for (auto kind : { SpeechSignals::Noise::white, SpeechSignals::Noise::fan })
    {
        const auto noisy = SpeechSignals::mix (clean, SpeechSignals::noise (kind, clean.getNumSamples(), rate));
        auto output = noisy;
        auto channel = make();
        const auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < output.getNumSamples(); p += 512)
            channel->process (output.getWritePointer (0, p), juce::jmin (512, output.getNumSamples() - p), 1.0f, threshold);
        cpuNs = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count()
                / (output.getNumSamples() / (rate / 100));

        const auto delay = SpeechSignals::findDelay (noisy, output, (int) rate / 20);
        const auto figures = SpeechSignals::measure (clean, noisy, output, delay, rate);
        const std::string name = kind == SpeechSignals::Noise::white ? "white" : "fan";
        state.counters[name + "_pause_reduction_db"] = figures.pauseReductionDb;
        state.counters[name + "_speech_change_db"] = figures.speechChangeDb;
        state.counters["delay_ms"] = 1000.0 * delay / rate;
    }
    state.counters["ns_per_10ms"] = cpuNs;

    for (auto _ : state) {}
}

static void BM_DenoiseLibrarySpeexdsp (benchmark::State& state) { libraryBenchmark (state, false); }
static void BM_DenoiseLibraryWebRtc (benchmark::State& state)   { libraryBenchmark (state, true); }
BENCHMARK (BM_DenoiseLibrarySpeexdsp)->Arg (0)->Arg (1)->Iterations (1);
BENCHMARK (BM_DenoiseLibraryWebRtc)->Arg (0)->Arg (1)->Iterations (1);
