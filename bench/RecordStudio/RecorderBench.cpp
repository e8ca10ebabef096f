// The recorder's audio callback per block against copying the same block
// (what it must do at least: into the writer's FIFO), and the heap and
// resident memory of a take after 1 and after 10 minutes, fed through the
// callback faster than real time. Both run without a device or server.

#include "RecordStudio/AudioRecorder2.h"
#include "RecordStudio/TakeThumbnail.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace
{
    // Stands in for a sound card: it opens nothing, reports 44100 Hz and 512 frames and does
    // nothing on start(). The benchmarks call the recorder's callback themselves.
    class RateOnlyDevice : public juce::AudioIODevice
    {
    public:
        RateOnlyDevice() : juce::AudioIODevice ("bench", "bench") {}
        juce::StringArray getOutputChannelNames() override { return {}; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
        juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
        int getDefaultBufferSize() override { return 512; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return true; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return 512; }
        double getCurrentSampleRate() override { return 44100.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return {}; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }
    };

    // The fixed seed gives every run the same samples. nextFloat() lies in [0, 1), so they run
    // from -0.5 to just below 0.5. Noise hardly compresses, unlike silence.
    juce::AudioBuffer<float> noiseBlock (int frames)
    {
        juce::AudioBuffer<float> block (2, frames);
        juce::Random random (42);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < frames; ++k)
                block.setSample (c, k, random.nextFloat() - 0.5f);
        return block;
    }

    // Member order matters: the recorder holds on to the thumbnail, so the thumbnail is built
    // before it and destroyed after it. The temporary file comes first and is therefore deleted
    // last, once the recorder is gone.
    struct Take
    {
        juce::TemporaryFile file { ".flac" };
        TakeThumbnail thumbnail;
        AudioRecorder2 recorder { thumbnail };
        RateOnlyDevice device;

        Take()
        {
            // The device is announced before recording starts, so its rate can be known by the
            // time the take's file is opened.
            recorder.audioDeviceAboutToStart (&device);
            recorder.startRecording (file.getFile());
        }
    };

    /** Calls the callback per block; every 16 blocks (a quarter of the FIFO)
        the clock stops while the writer thread catches up, so the blocks are
        copied, not refused (dropped_blocks says whether that held). */
    template <typename Block>
    double nanosPerBlock (int blocks, Block&& block)
    {
        double total = 0;
        // Pass a multiple of 16: the loop runs whole bursts, but the total is divided by blocks.
        // 4096 gives 256 bursts and an exact mean, while 20 would run 32 calls and divide by 20.
        for (int i = 0; i < blocks; i += 16)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int j = 0; j < 16; ++j)
                block();
            // The clock is read before the sleep, so the pause is not counted, and the cost of
            // reading it is spread over 16 blocks.
            total += std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
            juce::Thread::sleep (10);
        }
        return total / blocks;
    }

    void BM_RecorderCallbackAgainstCopy (benchmark::State& state)
    {
        constexpr int frames = 512;
        Take take;
        const auto input = noiseBlock (frames);
        juce::AudioBuffer<float> output (2, frames), copy (2, frames);
        const juce::AudioIODeviceCallbackContext context {};

        const auto callback = [&] {
            take.recorder.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2,
                                                            output.getArrayOfWritePointers(), 2, frames, context);
        };
        const auto plainCopy = [&] {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::copy (copy.getWritePointer (c), input.getReadPointer (c), frames);
            // Makes the compiler treat the written memory as observed; otherwise it could drop
            // repeated copies into a buffer that is not read.
            benchmark::ClobberMemory();
        };

        // Declared outside the loop because the counters are set after it. Each pass overwrites
        // them, so they report the last pass, not a mean of all five.
        double callbackNs = 0, copyNs = 0;
        for (auto _ : state)
        {
            callbackNs = nanosPerBlock (4096, callback);
            copyNs = nanosPerBlock (4096, plainCopy);
            // SetIterationTime() wants seconds: nanoseconds per block, times 4096 blocks, times
            // 1e-9. With 1000 ns and 250 ns that is 1250 * 4096e-9 = 0.00512 s, shown as 5.12 ms.
            state.SetIterationTime ((callbackNs + copyNs) * 4096e-9);
        }

        state.counters["callback_ns"] = callbackNs;
        state.counters["copy_ns"] = copyNs;
        state.counters["ratio"] = callbackNs / copyNs;
        // Should be zero for the ratio to mean anything: a refused block is not copied, so its
        // time does not belong in the comparison.
        state.counters["dropped_blocks"] = take.recorder.getDroppedBlocks();
    }

    // The line reads like "VmRSS:   12345 kB". The number is parsed from the text after the label
    // and stops at the first non-digit, giving 12345. Without the label the result is 0.
    size_t residentKB()
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        return (size_t) status.fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getLargeIntValue();
    }

    // Counts the bytes in blocks malloc has handed out. Freed memory that the allocator keeps can
    // still show in residentKB(), so the two figures may differ.
    size_t heapKB()
    {
        return mallinfo2().uordblks / 1024;
    }

    void BM_TakeMemoryAfterOneAndTenMinutes (benchmark::State& state)
    {
        constexpr int frames = 2560;   // the studio's device block
        const auto input = noiseBlock (frames);
        juce::AudioBuffer<float> output (2, frames);
        const juce::AudioIODeviceCallbackContext context {};

        for (auto _ : state)
        {
            Take take;
            juce::int64 fed = 0;
            juce::uint32 refused = 0;
            const auto feedUntil = [&] (double minutes) {
                // The target is the length of the whole take, not an addition: fed lives outside
                // the lambda, so feedUntil (10.0) after feedUntil (1.0) adds nine minutes. One
                // minute is 2646000 frames, reached after 1034 blocks.
                const auto end = (juce::int64) (minutes * 60 * 44100);
                while (fed < end)
                {
                    take.recorder.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2,
                                                                    output.getArrayOfWritePointers(), 2, frames, context);

                    // A block the FIFO refused is in neither the file nor the thumbnail:
                    // give the writer time and hand the same block again.
                    if (take.recorder.getDroppedBlocks() != refused)
                    {
                        refused = take.recorder.getDroppedBlocks();
                        juce::Thread::sleep (2);
                        continue;
                    }
                    fed += frames;
                }
            };

            feedUntil (1.0);
            // Read while the take is still recording, as is the second pair, so both include its
            // live buffers and thumbnail and their difference is the growth over nine minutes.
            const auto heap1 = heapKB(), rss1 = residentKB();
            feedUntil (10.0);
            const auto heap10 = heapKB(), rss10 = residentKB();

            state.counters["heap_1min_KB"] = (double) heap1;
            state.counters["heap_10min_KB"] = (double) heap10;
            state.counters["rss_1min_KB"] = (double) rss1;
            state.counters["rss_10min_KB"] = (double) rss10;
            state.counters["refused_and_repeated"] = (double) refused;
            // A check on the feeding: about 600 when every accepted block reached the thumbnail.
            state.counters["take_seconds"] = take.thumbnail.getTotalLength();
        }
    }
}

// Manual time is needed because the passes mostly sleep: 512 pauses of 10 ms each, over 5 s per
// pass.
BENCHMARK (BM_RecorderCallbackAgainstCopy)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
// One pass only, so the memory is not measured in a process that has already recorded a take.
BENCHMARK (BM_TakeMemoryAfterOneAndTenMinutes)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_MAIN();
