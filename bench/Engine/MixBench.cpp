// The mix callback per 441-frame block (10 ms at 44100 Hz), every switch on,
// against copying the same buffers: the two input channels to the two
// outputs and the three 3528-byte queue blocks (music, music-only, broadcast)
// in and out of their queues. Reported as "ratio" (mix / copy), both timed in
// the same run.

#include "Engine/MyAudioManager.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>

namespace
{
    constexpr int frames = 441;
    constexpr int blockBytes = frames * 8;

    /** A link that is never opened: the benchmark feeds the queues itself. */
    struct IdleLink : VirtualCardLink
    {
        bool open (int) override { return false; }
        void close() override {}
        bool isOpen() const override { return false; }
        int fetchMusic (void*, int) override { return 0; }
        int fetchNotMix (void*, int) override { return 0; }
        bool sendMix (const void*, int) override { return false; }
    };

    /** The effect graph's stand-in: passes the voice through. */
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

    struct Buffers
    {
        Buffers()
        {
            for (int k = 0; k < frames; ++k)
            {
                left[(size_t) k] = 0.1f * std::sin (0.05f * (float) k);
                right[(size_t) k] = 0.1f * std::cos (0.05f * (float) k);
            }
            for (size_t i = 0; i < card.size(); ++i)
                card[i] = (juce::int32) (i * 2654435761u);
        }

        std::vector<float> left = std::vector<float> (frames), right = std::vector<float> (frames);
        std::vector<float> outLeft = std::vector<float> (frames), outRight = std::vector<float> (frames);
        std::vector<juce::int32> card = std::vector<juce::int32> (frames * 2);
        std::vector<juce::int32> back = std::vector<juce::int32> (frames * 2);
    };

    /** One block of plain copying: what the mix moves, without the arithmetic. */
    void copyBlock (Buffers& b, std::vector<juce::uint8>& staging)
    {
        std::memcpy (b.outLeft.data(), b.left.data(), sizeof (float) * frames);
        std::memcpy (b.outRight.data(), b.right.data(), sizeof (float) * frames);
        for (int q = 0; q < 3; ++q)
        {
            std::memcpy (staging.data() + q * blockBytes, b.card.data(), blockBytes);
            std::memcpy (b.back.data(), staging.data() + q * blockBytes, blockBytes);
        }
        benchmark::DoNotOptimize (b.back.data());
        benchmark::DoNotOptimize (b.outLeft.data());
        benchmark::ClobberMemory();
    }

    void mixBlock (MyAudioManager& engine, Buffers& b)
    {
        auto& streamer = engine.getStreamer();
        streamer.getMusicQueue().write (b.card.data(), blockBytes);
        streamer.getNotMixQueue().write (b.card.data(), blockBytes);

        const float* inputs[] = { b.left.data(), b.right.data() };
        float* outputs[] = { b.outLeft.data(), b.outRight.data() };
        engine.audioDeviceIOCallback (inputs, 2, outputs, 2, frames);

        streamer.getRecordQueue().read (b.back.data(), blockBytes);
        benchmark::DoNotOptimize (b.back.data());
        benchmark::DoNotOptimize (b.outLeft.data());
        benchmark::ClobberMemory();
    }

    template <typename Fn>
    double nanosecondsPerCall (Fn&& fn, int calls)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            fn();
        return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / calls;
    }
}

static void BM_CopySameBuffers (benchmark::State& state)
{
    Buffers b;
    std::vector<juce::uint8> staging (3 * blockBytes);
    for (auto _ : state)
        copyBlock (b, staging);
}
BENCHMARK (BM_CopySameBuffers);

/** cardLevel: the music and music-only levels. The card conversion skips its
    exactness check at levels where no card value needs it (70 is one), so the
    second run shows a level where every block is checked (90). gliding: every
    level and switch changes before every block, so each block glides (the
    worst case of a slider dragged without pause). */
static void mixBenchmark (benchmark::State& state, int cardLevel, bool gliding = false)
{
    MyAudioManager engine (std::make_unique<IdleLink>());
    PassThrough graph;
    engine.addAudioCallback (&graph);
    engine.setEarReturn (true);
    engine.setStereoMix (true);
    engine.setMusicVolume (cardLevel);
    engine.setNotMixVolume (cardLevel);
    engine.setMicVolume (90);
    engine.setMonitorVolume (80);
    engine.setRecordVolume (90);
    engine.setMicBoost (2);

    Buffers b;
    std::vector<juce::uint8> staging (3 * blockBytes);
    for (int i = 0; i < 1000; ++i)   // warm caches, size buffers
        mixBlock (engine, b);

    // The reference, timed in this run next to the mix.
    constexpr int calls = 20000;
    const auto copyNs = nanosecondsPerCall ([&] { copyBlock (b, staging); }, calls);

    const auto start = std::chrono::steady_clock::now();
    juce::int64 blocks = 0;
    for (auto _ : state)
    {
        if (gliding)
        {
            const auto odd = (blocks & 1) != 0;
            engine.setMusicVolume (odd ? cardLevel : cardLevel - 10);
            engine.setNotMixVolume (odd ? cardLevel - 10 : cardLevel);
            engine.setMicVolume (odd ? 90 : 80);
            engine.setMonitorVolume (odd ? 80 : 70);
            engine.setRecordVolume (odd ? 90 : 80);
            engine.setEarReturn (odd);
            engine.setStereoMix (! odd);
        }
        mixBlock (engine, b);
        ++blocks;
    }
    const auto mixNs = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / (double) blocks;

    state.counters["mix_ns"] = mixNs;
    state.counters["copy_ns"] = copyNs;
    state.counters["ratio"] = mixNs / copyNs;
    engine.removeAudioCallback (&graph);
}

static void BM_MixCallback441 (benchmark::State& state)                 { mixBenchmark (state, 70); }
static void BM_MixCallback441CheckedLevel (benchmark::State& state)     { mixBenchmark (state, 90); }
BENCHMARK (BM_MixCallback441);
BENCHMARK (BM_MixCallback441CheckedLevel);

static void BM_MixCallback441Gliding (benchmark::State& state)          { mixBenchmark (state, 90, true); }
BENCHMARK (BM_MixCallback441Gliding);

//==============================================================================
// What the broadcast's loudness stage adds to the mix callback: the same
// blocks with the stage off altogether, with only its meter fed, with the
// true-peak limiter on speech-like levels (nothing to limit), and on a
// full-scale inter-sample-peak signal (limiting every block). Reported per
// block against the copy of the same buffers: "added_vs_copy" is
// (mix with the stage - mix without it) / copy.
namespace
{
    enum class Stage { off, meterOnly, limiterQuiet, limiterLoud };

    double mixNanoseconds (Stage stage, Buffers& b, std::vector<juce::uint8>& staging, int calls)
    {
        MyAudioManager engine (std::make_unique<IdleLink>());
        PassThrough graph;
        engine.addAudioCallback (&graph);
        // The broadcast is the voice alone: the bench's card music is
        // full-scale noise, which would make every block a loud one.
        engine.setStereoMix (false);
        engine.setRecordVolume (100);
        auto& loudness = engine.getBroadcastLoudness();
        loudness.prepare (44100.0, frames, false);
        loudness.setMeasuring (stage != Stage::off);
        loudness.setLimiterEnabled (stage == Stage::limiterQuiet || stage == Stage::limiterLoud);

        // The voice: a 11.025 kHz sine at 45 degrees with its samples at full
        // scale (true peak +3 dBTP), or the same 26 dB down (speech's peaks).
        const auto amplitude = stage == Stage::limiterLoud ? std::sqrt (2.0f) : 0.07f;
        for (int k = 0; k < frames; ++k)
            b.left[(size_t) k] = b.right[(size_t) k] = amplitude * std::sin (1.5707963f * (float) k + 0.7853982f);

        for (int i = 0; i < 1000; ++i)
        {
            mixBlock (engine, b);
            loudness.measurePending();
        }
        // Timed in runs of eight blocks; the meter's own work (libebur128, on
        // its thread in the program) runs between them, untimed.
        double total = 0.0;
        for (int i = 0; i < calls; i += 8)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int j = 0; j < 8; ++j)
                mixBlock (engine, b);
            total += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
            loudness.measurePending();
        }
        const auto ns = total / calls;
        engine.removeAudioCallback (&graph);
        return ns;
    }
}

static void loudnessStageBenchmark (benchmark::State& state, Stage stage)
{
    Buffers b;
    std::vector<juce::uint8> staging (3 * blockBytes);
    constexpr int calls = 20000;
    double withNs = 0, withoutNs = 0, copyNs = 0;
    for (auto _ : state)
    {
        copyNs = nanosecondsPerCall ([&] { copyBlock (b, staging); }, calls);
        withoutNs = mixNanoseconds (Stage::off, b, staging, calls);
        withNs = mixNanoseconds (stage, b, staging, calls);
    }
    state.counters["copy_ns"] = copyNs;
    state.counters["mix_ns"] = withoutNs;
    state.counters["mix_with_stage_ns"] = withNs;
    state.counters["added_vs_copy"] = (withNs - withoutNs) / copyNs;
}

static void BM_LoudnessStageMeterOnly (benchmark::State& s)    { loudnessStageBenchmark (s, Stage::meterOnly); }
static void BM_LoudnessStageLimiterQuiet (benchmark::State& s) { loudnessStageBenchmark (s, Stage::limiterQuiet); }
static void BM_LoudnessStageLimiterLoud (benchmark::State& s)  { loudnessStageBenchmark (s, Stage::limiterLoud); }
BENCHMARK (BM_LoudnessStageMeterOnly)->Iterations (1);
BENCHMARK (BM_LoudnessStageLimiterQuiet)->Iterations (1);
BENCHMARK (BM_LoudnessStageLimiterLoud)->Iterations (1);

//==============================================================================
// The mix's per-sample kernels alone, one 441-frame block each, to see where a
// block's time goes (the callback above adds the queues, the lock and the
// effect graph).
#include "Engine/MixKernels.h"

namespace
{
    struct KernelData
    {
        KernelData()
        {
            for (int k = 0; k < frames; ++k)
            {
                a[(size_t) k] = 0.1f * std::sin (0.05f * (float) k);
                b[(size_t) k] = 0.1f * std::cos (0.05f * (float) k);
            }
            for (size_t i = 0; i < card.size(); ++i)
                card[i] = (juce::int32) (i * 2654435761u);
        }

        std::vector<float> a = std::vector<float> (frames), b = std::vector<float> (frames);
        std::vector<float> c = std::vector<float> (frames), d = std::vector<float> (frames);
        std::vector<float> out = std::vector<float> (frames);
        std::vector<juce::int32> card = std::vector<juce::int32> (frames * 2);
        std::vector<juce::int32> back = std::vector<juce::int32> (frames * 2);
    };
}

static void BM_MixKernelScaleMic (benchmark::State& state)
{
    KernelData k;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (MixKernels::scaleMic (k.a.data(), k.out.data(), frames, 90.0f, 2.0f));
        benchmark::DoNotOptimize (MixKernels::scaleMic (k.b.data(), k.c.data(), frames, 90.0f, 2.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MixKernelScaleMic);

static void BM_MixKernelCardToFloat (benchmark::State& state)
{
    KernelData k;
    const auto level = (double) state.range (0);
    for (auto _ : state)
    {
        MixKernels::cardToFloat (k.card.data(), k.c.data(), k.d.data(), frames, level);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MixKernelCardToFloat)->Arg (70)->Arg (90);   // unchecked, checked

static void BM_MixKernelMonitor (benchmark::State& state)
{
    KernelData k;
    for (auto _ : state)
    {
        MixKernels::monitor (k.out.data(), k.a.data(), k.b.data(), k.c.data(), frames, 80.0f);
        MixKernels::monitor (k.d.data(), k.a.data(), k.b.data(), k.c.data(), frames, 80.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MixKernelMonitor);

static void BM_MixKernelBroadcast (benchmark::State& state)
{
    KernelData k;
    for (auto _ : state)
    {
        MixKernels::broadcast (k.a.data(), k.b.data(), k.c.data(), k.d.data(), k.back.data(), frames, 90.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MixKernelBroadcast);
