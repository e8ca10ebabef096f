// Dropouts of the running engine: SAODEV on the test environment's steady
// 1 kHz microphone (fake_mic), the effect in the graph, the card link, and a
// recorder on zuvvad_mic as a streaming program would have, for N seconds
// (ZUV_DROPOUT_SECONDS, default 60; 600 for a soak) at BufferSize 2 (or
// ZUV_BENCH_BUFFER). Two effects: the built-in default effect and a chain of
// five Debian VST 2 plug-ins (zam-plugins, dragonfly-reverb); the _Busy runs
// keep the other core busy with a spinning thread, as an encoder would.
// Counted, all as counters:
//   underruns         the program's own playback streams ran dry (Pulse
//                     underflow events of SAODEV's output, and the link's
//                     broadcast stream running dry;
//                     also apart: saodev_underruns, link_underruns)
//   overruns          its record streams overflowed on the server
//   callback_overruns blocks whose callback took longer than the block lasts
//   late_inputs       blocks of microphone input that came over two blocks
//                     after the one before: the server held the chain up (or
//                     a callback overran), which no cushion of a block rides out
//   cut_blocks        blocks SAODEV's and the link's latency control dropped
//                     (apart: saodev_cut, link_cut_in, link_cut_out)
//   music_misses      blocks that found less than a block of music (the
//                     streamer's cushion was short: a gap in the music)
//   music_cushion_ms  the streamer's music cushion at the end (it grows
//                     where music came late)
// All of these from after a warm-up of 3 s; start_underruns is what the start
// cost (idle sinks stall while they start).
//   gaps              5 ms windows of zuvvad_mic below half the median level
//                     of the tone (runs of them count once), after 3 s
//   realtime          1 when both audio threads run real-time
//   pipewire_link     1 when the card link is the native PipeWire one
// Loopback and Loopback_Busy are the yardstick: the sound server's own
// module-loopback from the microphone into zuvvad_mix at the link's target,
// the same recorder, gaps only. What the server itself drops on this machine
// under the same load, the program cannot do better than. Microphone and
// Microphone_Busy record the microphone itself: gaps there are the test
// source's own, and are in every figure above too.
// Needs a Pulse server: run inside scripts/test-env.sh (either server).

#include "BenchCard.h"
#include "Engine/MyASIOAudioIODevice.h"
#include "Engine/MyAudioManager.h"
#include "Engine/CardLinkSelector.h"
#include "Engine/PulseCardLink.h"
#include "Platform/PulseNames.h"
#include "Platform/PulseStream.h"
#include "Rack/FilterGraph.h"
#include "Rack/FilterGraphPlayer.h"
#include "BenchModules.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/RackFormats.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    constexpr int rate = 44100;
    constexpr int windowFrames = rate / 200;     // 5 ms
    constexpr double warmUpSeconds = 3.0;

    double runSeconds()
    {
        return juce::SystemStats::getEnvironmentVariable ("ZUV_DROPOUT_SECONDS", "60").getDoubleValue();
    }

    int bufferChoice()
    {
        return juce::SystemStats::getEnvironmentVariable ("ZUV_BENCH_BUFFER", "2").getIntValue();
    }

    /** Records a source and keeps the level of each 5 ms window of its left channel. */
    class LevelRecorder : private juce::Thread
    {
    public:
        LevelRecorder (const juce::String& source, double seconds) : juce::Thread ("level recorder")
        {
            levels.reserve ((size_t) (seconds * rate / windowFrames) + 1000);
            if (! pulse.connect())
                return;

            PulseStream::Settings in;
            in.direction = PulseStream::Direction::record;
            in.device = source;
            in.sampleRate = rate;
            in.fragmentSize = (juce::uint32) (rate / 100 * 8);
            in.maxLength = (juce::uint32) (rate * 8 * 4);   // seconds of room: a late reader loses nothing
            if (stream.connect (in))
                startThread (juce::Thread::Priority::high);
        }

        ~LevelRecorder() override
        {
            signalThreadShouldExit();
            {
                PulseContext::Lock lock (pulse);
                pulse.signal();
            }
            stopThread (-1);
        }

        /** Gaps after the warm-up: runs of windows below half the median. */
        int countGaps() const
        {
            const auto skip = (size_t) (warmUpSeconds * rate / windowFrames);
            if (levels.size() <= skip + 10)
                return -1;

            std::vector<float> sorted (levels.begin() + (long) skip, levels.end());
            std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
            const auto threshold = 0.5f * sorted[sorted.size() / 2];

            int gaps = 0;
            bool inGap = false;
            for (auto i = skip; i < levels.size(); ++i)
            {
                const auto low = levels[i] < threshold;
                gaps += low && ! inGap ? 1 : 0;
                inGap = low;
            }
            return gaps;
        }

        double medianLevel() const
        {
            auto sorted = levels;
            if (sorted.empty())
                return 0;
            std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
            return sorted[sorted.size() / 2];
        }

        juce::uint32 getOverruns() const { return stream.getXruns(); }
        bool isRecording() const { return isThreadRunning(); }

    private:
        void run() override
        {
            std::vector<float> chunk (2 * 4096);
            double sum = 0;
            int count = 0;

            PulseContext::Lock lock (pulse);
            while (! threadShouldExit() && ! stream.hasFailedLocked())
            {
                const auto bytes = juce::jmin (stream.getReadableBytes() / 8 * 8, chunk.size() * 4);
                if (bytes == 0)
                {
                    pulse.waitForEvent();
                    continue;
                }

                stream.read (chunk.data(), bytes);
                for (size_t f = 0; f < bytes / 8; ++f)
                {
                    sum += (double) chunk[2 * f] * chunk[2 * f];
                    if (++count == windowFrames)
                    {
                        if (levels.size() < levels.capacity())
                            levels.push_back ((float) std::sqrt (sum / count * 2.0));   // a sine's amplitude
                        sum = 0;
                        count = 0;
                    }
                }
            }
        }

        PulseContext pulse { "dropout recorder" };
        PulseStream stream { pulse, "zuvvad_mic recorder" };
        std::vector<float> levels;
    };

    /** A thread spinning on the last core, as a video encoder would keep it busy. */
    class BusyCore
    {
    public:
        BusyCore()
        {
            worker = std::thread ([this]
            {
                cpu_set_t set;
                CPU_ZERO (&set);
                CPU_SET ((int) std::thread::hardware_concurrency() - 1, &set);
                pthread_setaffinity_np (pthread_self(), sizeof (set), &set);

                volatile double x = 1.0;
                while (! stop.load (std::memory_order_relaxed))
                    x = x * 1.0000001 + 1.0e-9;
            });
        }

        ~BusyCore()
        {
            stop.store (true);
            worker.join();
        }

    private:
        std::atomic<bool> stop { false };
        std::thread worker;
    };

    juce::XmlElement* filter (const juce::PluginDescription& d, int uid)
    {
        auto* e = new juce::XmlElement ("FILTER");
        e->setAttribute ("uid", uid);
        e->setAttribute ("x", 0.5);
        e->setAttribute ("y", 0.1 * uid);
        e->addChildElement (d.createXml().release());
        return e;
    }

    /** Input -> gate -> compressor -> EQ -> delay -> room reverb -> output, from
        Debian's VST 2 plug-ins copied into the program's "vst" folder; null
        when one is missing. */
    std::unique_ptr<juce::XmlElement> fivePluginChain (const juce::File& home)
    {
        const char* const files[] = { "/usr/lib/vst/ZamGate-vst.so", "/usr/lib/vst/ZamComp-vst.so",
                                      "/usr/lib/vst/ZamEQ2-vst.so", "/usr/lib/vst/ZamDelay-vst.so",
                                      "/usr/lib/lxvst/DragonflyRoomReverb-vst.so" };
        InternalPluginFormat internal;
        auto root = std::make_unique<juce::XmlElement> ("FILTERGRAPH");
        root->addChildElement (filter (internal.audioInDesc, 1));

        int uid = 2;
        for (auto* path : files)
        {
            const juce::File file (path);
            if (! file.existsAsFile() || ! file.copyFileTo (home.getChildFile ("vst").getChildFile (file.getFileName())))
                return nullptr;

            juce::PluginDescription d;
            d.name = file.getFileNameWithoutExtension();
            d.pluginFormatName = "VST";
            d.fileOrIdentifier = file.getFileName();
            d.numInputChannels = d.numOutputChannels = 2;
            root->addChildElement (filter (d, uid++));
        }
        root->addChildElement (filter (internal.audioOutDesc, uid));

        for (int from = 1; from < uid; ++from)
            for (int channel = 0; channel < 2; ++channel)
            {
                auto* c = root->createNewChildElement ("CONNECTION");
                c->setAttribute ("srcFilter", from);
                c->setAttribute ("srcChannel", channel);
                c->setAttribute ("dstFilter", from + 1);
                c->setAttribute ("dstChannel", channel);
            }
        return root;
    }

    void runEngine (benchmark::State& state, bool chain, bool busy)
    {
        const auto mic = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_MIC", "fake_mic");
        const auto seconds = runSeconds();

        BenchCard card (rate);
        card.home.getChildFile ("vst").createDirectory();
        if (! card.ready || ! card.chooseHardware (mic, bufferChoice()))
        {
            state.SkipWithError (("setup: " + card.problem).toRawUTF8());
            return;
        }

        juce::AudioPluginFormatManager formats;
        addRackFormats (formats);
        const BenchModules modules (formats);   // before the graph, which holds their wrappers
        FilterGraph graph (formats);
        graph.setUserSettings (nullptr);

        if (chain)
        {
            const auto document = fivePluginChain (card.home);
            if (document == nullptr)
            {
                state.SkipWithError ("zam-plugins or dragonfly-reverb-vst is not installed");
                return;
            }
            graph.restoreGraphFromXml (*document);
        }
        else if (! graph.loadBuiltInEffect())
        {
            state.SkipWithError ("the built-in effect did not load");
            return;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        state.counters["nodes"] = graph.getGraph().getNumNodes();

        MyAudioManager engine;
        FilterGraphPlayer player (graph, false);
        engine.addAudioCallback (&player);
        engine.setSampleRate (rate);
        for (auto level : { &EngineDeviceManager::setMusicVolume, &EngineDeviceManager::setMicVolume,
                            &EngineDeviceManager::setMonitorVolume, &EngineDeviceManager::setRecordVolume })
            (engine.*level) (100);

        for (auto _ : state)
        {
            const auto error = engine.open (2, 2);
            if (error.isNotEmpty())
            {
                state.SkipWithError (("engine: " + error).toRawUTF8());
                break;
            }

            std::unique_ptr<BusyCore> load;
            if (busy)
                load = std::make_unique<BusyCore>();

            auto* device = dynamic_cast<MyASIOAudioIODevice*> (engine.getCurrentAudioDevice());
            auto* link = &engine.getStreamer().getLink();
            MyASIOAudioIODevice::Counts deviceStart;
            VirtualCardLink::Stats linkStart;
            juce::uint32 musicMissesStart = 0;

            {
                LevelRecorder recorder (PulseNames::micSource, seconds);

                // What the start costs (sinks that stall while they start) is
                // counted apart: the counts below are from after the warm-up.
                juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (warmUpSeconds * 1000));
                if (device != nullptr && link != nullptr)
                {
                    deviceStart = device->getCounts();
                    linkStart = link->getStats();
                    musicMissesStart = engine.getStreamer().getMusicMisses();
                }
                juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) ((seconds - warmUpSeconds) * 1000));

                state.counters["gaps"] = recorder.countGaps();
                state.counters["level"] = recorder.medianLevel();
                state.counters["recorder_overruns"] = recorder.getOverruns();
            }
            load.reset();

            if (device != nullptr && link != nullptr)
            {
                const auto counts = device->getCounts();
                const auto stats = link->getStats();
                state.counters["saodev_underruns"] = counts.outputUnderruns - deviceStart.outputUnderruns;
                state.counters["link_underruns"] = stats.underruns - linkStart.underruns;
                state.counters["underruns"] = state.counters["saodev_underruns"] + state.counters["link_underruns"];
                state.counters["overruns"] = counts.inputOverruns - deviceStart.inputOverruns + stats.overruns - linkStart.overruns;
                state.counters["callback_overruns"] = counts.callbackOverruns - deviceStart.callbackOverruns;
                state.counters["late_inputs"] = counts.lateInputs - deviceStart.lateInputs;
                // Blocks that found less than a block of music (a gap in the music, not in the tone).
                state.counters["music_misses"] = engine.getStreamer().getMusicMisses() - musicMissesStart;
                state.counters["music_cushion_ms"] = (double) engine.getStreamer().getMusicCushion() / 8.0 * 1000.0
                                                     / engine.getStreamer().getActiveRate();
                state.counters["saodev_cut"] = counts.droppedBlocks - deviceStart.droppedBlocks;
                state.counters["link_cut_in"] = stats.droppedFetches - linkStart.droppedFetches;
                state.counters["link_cut_out"] = stats.droppedSends - linkStart.droppedSends;
                state.counters["cut_blocks"] = state.counters["saodev_cut"] + state.counters["link_cut_in"] + state.counters["link_cut_out"];
                state.counters["start_underruns"] = deviceStart.outputUnderruns + linkStart.underruns;
                state.counters["realtime"] = device->getScheduling() != RealtimeScheduling::Method::none
                                             && engine.getStreamer().getScheduling() != RealtimeScheduling::Method::none;
                state.counters["block_frames"] = device->getCurrentBufferSizeSamples();
                const auto* selector = dynamic_cast<CardLinkSelector*> (link);
                state.counters["pipewire_link"] = selector != nullptr
                                                  && dynamic_cast<PipeWireCardLink*> (selector->getActive()) != nullptr;
            }
            state.counters["seconds"] = seconds;
            state.SetLabel (BenchModules::describe (&engine).toStdString());
            engine.close();
        }

        engine.removeAudioCallback (&player);
    }

    /** The server's own loopback from the microphone into the card, or
        (throughLoopback false) the microphone itself, recorded like the engine's output. */
    void runYardstick (benchmark::State& state, bool busy, bool throughLoopback)
    {
        const auto mic = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_MIC", "fake_mic");
        const auto seconds = runSeconds();

        BenchCard card (rate);
        if (! card.ready || (throughLoopback && ! card.load (PulseNames::loopbackModule,
                                                             "source=" + mic + " sink=" + PulseNames::mixSink
                                                                 + " latency_msec=" + juce::String (PulseCardLink::targetMs))))
        {
            state.SkipWithError (("setup: " + card.problem).toRawUTF8());
            return;
        }

        for (auto _ : state)
        {
            std::unique_ptr<BusyCore> load;
            if (busy)
                load = std::make_unique<BusyCore>();

            LevelRecorder recorder (throughLoopback ? juce::String (PulseNames::micSource) : mic, seconds);
            juce::Thread::sleep ((int) (seconds * 1000));
            state.counters["gaps"] = recorder.countGaps();
            state.counters["level"] = recorder.medianLevel();
            state.counters["recorder_overruns"] = recorder.getOverruns();
            state.counters["seconds"] = seconds;
        }
    }
}

static void BM_Dropouts_Microphone (benchmark::State& state)      { runYardstick (state, false, false); }
static void BM_Dropouts_Microphone_Busy (benchmark::State& state) { runYardstick (state, true, false); }
static void BM_Dropouts_Loopback (benchmark::State& state)        { runYardstick (state, false, true); }
static void BM_Dropouts_Loopback_Busy (benchmark::State& state)   { runYardstick (state, true, true); }
static void BM_Dropouts_DefaultEffect (benchmark::State& state)      { runEngine (state, false, false); }
static void BM_Dropouts_DefaultEffect_Busy (benchmark::State& state) { runEngine (state, false, true); }
static void BM_Dropouts_FivePlugins (benchmark::State& state)        { runEngine (state, true, false); }
static void BM_Dropouts_FivePlugins_Busy (benchmark::State& state)   { runEngine (state, true, true); }

BENCHMARK (BM_Dropouts_Microphone)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_Microphone_Busy)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_Loopback)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_Loopback_Busy)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_DefaultEffect)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_DefaultEffect_Busy)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_FivePlugins)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Dropouts_FivePlugins_Busy)->Iterations (1)->Unit (benchmark::kSecond);
