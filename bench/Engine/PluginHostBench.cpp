// Plug-ins in host processes of their own, against the same in process, in
// one run:
//   HostRoundTrip      one block (441 frames, stereo) handed to an idle host
//                      and back, from a real-time thread, with every other
//                      core kept busy: median, 99.9th percentile and worst,
//                      next to the same plug-in called in process and to
//                      copying the block's buffers (the references)
//   FivePluginsCpu     CPU of a chain of five Debian plug-ins per block, the
//                      engine's thread and the host processes together,
//                      isolated vs in process (the ratio is the figure)
// Run under "taskset -c 0,1" for the figures of a 2-core machine.

#include "BenchPluginChain.h"
#include "Engine/AudioThreads.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

namespace
{
    constexpr double rate = 44100.0;
    constexpr int block = 441;

    /** Keeps every core this process may use but one busy while it lives
        (run the benchmark under "taskset -c 0,1" for a 2-core machine). */
    struct BusyCores
    {
        BusyCores()
        {
            cpu_set_t allowed;
            CPU_ZERO (&allowed);
            const int cores = ::sched_getaffinity (0, sizeof (allowed), &allowed) == 0 ? CPU_COUNT (&allowed) : 2;
            const int others = juce::jmax (1, cores - 1);
            for (int i = 0; i < others; ++i)
                threads.emplace_back ([this] { volatile double x = 1.0; while (! stop.load (std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9; });
        }
        ~BusyCores()
        {
            stop = true;
            for (auto& t : threads)
                t.join();
        }
        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;
    };

    struct Timings { double median, p999, worst; };

    /** Runs the body once per block on a real-time thread, a millisecond apart. */
    template <typename Body>
    Timings timeOnAudioThread (int blocks, Body&& body)
    {
        std::vector<double> us ((size_t) blocks);
        std::thread audio ([&]
        {
            AudioThreads::raiseCurrentThread();
            for (int i = 0; i < blocks; ++i)
            {
                const auto start = juce::Time::getHighResolutionTicks();
                body();
                us[(size_t) i] = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6;
                std::this_thread::sleep_for (std::chrono::microseconds (1000));
            }
        });
        audio.join();
        std::sort (us.begin(), us.end());
        return { us[us.size() / 2], us[(size_t) ((double) us.size() * 0.999)], us.back() };
    }

    void report (benchmark::State& state, const Timings& t)
    {
        state.counters["median_us"] = t.median;
        state.counters["p99.9_us"] = t.p999;
        state.counters["worst_us"] = t.worst;
    }

    juce::PluginDescription idlePlugin()
    {
        juce::PluginDescription d;
        d.name = "Idle";
        d.pluginFormatName = "VST";
        d.fileOrIdentifier = ZUV_IDLE_PLUGIN;
        return d;
    }

    std::unique_ptr<juce::AudioPluginInstance> createIdle (bool isolated)
    {
        BenchPlugins::runIsolated (isolated);
        juce::AudioPluginFormatManager formats;
        addRackFormats (formats);
        juce::String error;
        auto instance = formats.createPluginInstance (idlePlugin(), rate, block, error);
        if (instance == nullptr || (dynamic_cast<HostedPluginInstance*> (instance.get()) != nullptr) != isolated)
            return {};
        instance->prepareToPlay (rate, block);
        return instance;
    }

    void roundTrip (benchmark::State& state, bool isolated)
    {
        auto plugin = createIdle (isolated);
        if (plugin == nullptr)
        {
            state.SkipWithError ("the idle test plug-in did not load");
            return;
        }
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        BusyCores busy;
        for (auto _ : state)
            report (state, timeOnAudioThread ((int) state.range (0), [&] { buffer.clear(); plugin->processBlock (buffer, midi); }));
        if (auto* hosted = dynamic_cast<HostedPluginInstance*> (plugin.get()))
            state.counters["still_running"] = hosted->getHealth() == HostedPluginInstance::Health::running ? 1 : 0;
    }

    void BM_HostRoundTrip_Isolated (benchmark::State& state)  { roundTrip (state, true); }
    void BM_HostRoundTrip_InProcess (benchmark::State& state) { roundTrip (state, false); }

    // Reference: copying the block into and out of the shared buffers alone.
    void BM_HostRoundTrip_CopyOnly (benchmark::State& state)
    {
        juce::AudioBuffer<float> a (2, block), b (2, block);
        BusyCores busy;
        for (auto _ : state)
            report (state, timeOnAudioThread ((int) state.range (0), [&] { b.makeCopyOf (a, true); a.makeCopyOf (b, true); }));
    }

    //==============================================================================
    /** CPU seconds of this process and of the given processes (all their threads). */
    double cpuSeconds (const std::vector<int>& others)
    {
        rusage self {};
        ::getrusage (RUSAGE_SELF, &self);
        double total = (double) self.ru_utime.tv_sec + self.ru_utime.tv_usec * 1.0e-6
                     + (double) self.ru_stime.tv_sec + self.ru_stime.tv_usec * 1.0e-6;
        for (auto pid : others)
            for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
            {
                std::ifstream in (task.getChildFile ("schedstat").getFullPathName().toStdString());
                double onCpuNs = 0;
                if (in >> onCpuNs)
                    total += onCpuNs * 1.0e-9;
            }
        return total;
    }

    void fivePlugins (benchmark::State& state, bool isolated)
    {
        juce::String error;
        BenchPlugins::Chain chain (BenchPlugins::streamerChain, isolated, rate, block, error);
        if (! chain.isReady())
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (1);
        const int blocks = (int) state.range (0);
        for (auto _ : state)
        {
            double cpu = 0;
            std::thread audio ([&]
            {
                AudioThreads::raiseCurrentThread();
                const auto before = cpuSeconds (chain.hostProcesses());
                for (int i = 0; i < blocks; ++i)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int s = 0; s < block; ++s)
                            buffer.setSample (ch, s, 0.3f * (random.nextFloat() - 0.5f));
                    chain.process (buffer);
                }
                cpu = cpuSeconds (chain.hostProcesses()) - before;
            });
            audio.join();
            state.counters["cpu_us_per_block"] = cpu / blocks * 1.0e6;
        }
    }

    void BM_FivePluginsCpu_InProcess (benchmark::State& state) { fivePlugins (state, false); }
    void BM_FivePluginsCpu_Isolated (benchmark::State& state)  { fivePlugins (state, true); }
}

BENCHMARK (BM_HostRoundTrip_CopyOnly)->Arg (5000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HostRoundTrip_InProcess)->Arg (5000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HostRoundTrip_Isolated)->Arg (5000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FivePluginsCpu_InProcess)->Arg (4000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FivePluginsCpu_Isolated)->Arg (4000)->Iterations (1)->Unit (benchmark::kMillisecond);
