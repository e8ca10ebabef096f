// Loading a 5-node effect file: read, decipher, parse and rebuild the graph,
// as choosing an effect in the library does. Reported beside references
// measured in the same run: deciphering and parsing alone, and rebuilding
// from an already parsed document.

#include "Rack/EffectFileFormat.h"
#include "Rack/FilterGraph.h"
#include "Rack/FilterGraphPlayer.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/ManipulatorFilter.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/RackFormats.h"
#include "Rack/ReverbFilter.h"
#include "App/AppSettings.h"
#include "App/ProgramFolder.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>

namespace
{
    // Makes one FILTER node around the plug-in's description. The uid is the number the CONNECTION
    // elements refer to, so it must be unique within the document; it also spaces the nodes, node
    // 3 landing at y = 0.3. The element is returned as a bare pointer, and the parent it is added
    // to takes ownership.
    juce::XmlElement* filter (const juce::PluginDescription& d, int uid)
    {
        auto* e = new juce::XmlElement ("FILTER");
        e->setAttribute ("uid", uid);
        e->setAttribute ("x", 0.5);
        e->setAttribute ("y", 0.1 * uid);
        // createXml hands back a unique_ptr; release is needed because addChildElement takes
        // ownership and deletes its children itself.
        e->addChildElement (d.createXml().release());
        return e;
    }

    /** Input, "Zuvtone降噪A", "Reverb", "另类变声", output, chained. */
    std::unique_ptr<juce::XmlElement> fiveNodeEffect (const juce::PluginDescription& middle)
    {
        InternalPluginFormat internal;
        auto root = std::make_unique<juce::XmlElement> ("FILTERGRAPH");
        root->addChildElement (filter (internal.audioInDesc, 1));
        root->addChildElement (filter (PurifyFilter1::getPluginDescription(), 2));
        root->addChildElement (filter (middle, 3));
        root->addChildElement (filter (ManipulatorFilter::getPluginDescription(), 4));
        root->addChildElement (filter (internal.audioOutDesc, 5));
        // Each row is source uid, source channel, destination uid, destination channel. Node 2 is
        // linked on channel 0 only, so { 1, 1, 3, 1 } carries the right channel from the input
        // past it straight into node 3; from there on both channels run side by side.
        const int links[][4] = { { 1, 0, 2, 0 }, { 2, 0, 3, 0 }, { 1, 1, 3, 1 }, { 3, 0, 4, 0 },
                                 { 3, 1, 4, 1 }, { 4, 0, 5, 0 }, { 4, 1, 5, 1 } };
        for (auto& l : links)
        {
            auto* c = root->createNewChildElement ("CONNECTION");
            c->setAttribute ("srcFilter", l[0]);
            c->setAttribute ("srcChannel", l[1]);
            c->setAttribute ("dstFilter", l[2]);
            c->setAttribute ("dstChannel", l[3]);
        }
        return root;
    }

    // Everything the benchmarks share: a temporary data folder, the plug-in formats and the effect
    // files to load. The constructor's order matters: the folder and ZUV_HOME come first, then the
    // formats, and only then a graph that can build and save the effects.
    struct Setup
    {
        Setup()
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-bench-", "");
            folder.createDirectory();
            ::setenv ("ZUV_HOME", folder.getFullPathName().toRawUTF8(), 1);
            // ZUV_HOME is set before this call, replacing any inherited value, so that whatever
            // reads it from here on finds the temporary folder.
            createDataFolders();
            AppSettings::setPluginsInProcess (true);   // the runs that ask for host processes say so
            addRackFormats (formats);
            loadOutsideProcessors (formats);

            // Saved by the program's own writer, so the file is a real effect file.
            FilterGraph graph (formats);
            graph.setUserSettings (nullptr);
            // The document is a temporary that dies at the end of this statement, so the graph can
            // use the XML only during the call.
            graph.restoreGraphFromXml (*fiveNodeEffect (ReverbFilter::getPluginDescription()));
            builtIn = folder.getChildFile ("effect/five.efx");
            graph.saveDocument (builtIn);

            const juce::File zamVerb ("/usr/lib/vst/ZamVerb-vst.so");
            // Without the plug-in, withVst stays a default File, which loadFile takes as the sign
            // to skip.
            if (zamVerb.existsAsFile())
            {
                zamVerb.copyFileTo (folder.getChildFile ("vst/ZamVerb-vst.so"));
                juce::PluginDescription d;
                d.name = "ZamVerb";
                d.pluginFormatName = "VST";
                // Only the bare file name goes into the effect, not a full path; the plug-in was
                // copied into the data folder's "vst" just above.
                d.fileOrIdentifier = "ZamVerb-vst.so";
                graph.restoreGraphFromXml (*fiveNodeEffect (d));
                withVst = folder.getChildFile ("effect/five-vst.efx");
                graph.saveDocument (withVst);
            }
        }

        // The body runs before the members are destroyed, so the outside processors are released
        // while the formats still exist, and before their data folder is deleted.
        ~Setup()
        {
            OutsideProcessors::releaseOutsideProcessors();
            folder.deleteRecursively();
        }

        juce::File folder, builtIn, withVst;
        juce::AudioPluginFormatManager formats;
    };

    // Points at the Setup on main's stack and is set only while the benchmarks run. The benchmark
    // bodies use it without a null check, so none may be called outside that span.
    Setup* setup = nullptr;

    // Times whole loads into a single graph: from the second iteration on, each load meets a graph
    // that already holds the previous one. The counters are filled after the loop, outside the
    // timing.
    void loadFile (benchmark::State& state, const juce::File& file)
    {
        if (file == juce::File())
        {
            state.SkipWithError ("zam-plugins is not installed");
            return;
        }

        FilterGraph graph (setup->formats);
        graph.setUserSettings (nullptr);
        for (auto _ : state)
        {
            const auto result = graph.loadDocument (file);
            benchmark::DoNotOptimize (result);
        }
        state.counters["nodes"] = graph.getGraph().getNumNodes();
        state.counters["file bytes"] = (double) file.getSize();
    }

    void BM_LoadFiveNodeEffect (benchmark::State& state)              { loadFile (state, setup->builtIn); }
    void BM_LoadFiveNodeEffectWithVst (benchmark::State& state)       { loadFile (state, setup->withVst); }

    // The same with the plug-in in a host process of its own, loaded as the
    // library loads effects (FilterGraph::loadInBackground): the message
    // thread's part is the call itself and the longest single dispatch of the
    // message loop until the effect is in (the rebuild); the host starts on a
    // thread of its own meanwhile.
    void BM_LoadFiveNodeEffectWithVst_Isolated (benchmark::State& state)
    {
        IsolatingPluginFormat::setHostProgram (juce::File (ZUV_TOOL));
        AppSettings::setPluginsInProcess (false);
        FilterGraph graph (setup->formats);
        graph.setUserSettings (nullptr);
        double worstMessageThreadMs = 0, wallMs = 0;
        for (auto _ : state)
        {
            // Captured by reference, so the iteration must not end before the callback has run;
            // the loop below waits for it. A plain bool is enough only as long as the callback
            // runs on this thread.
            bool done = false;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            graph.loadInBackground (setup->withVst, [&] (juce::Result) { done = true; });
            // The time the call itself holds the message thread before it returns.
            double part = juce::Time::getMillisecondCounterHiRes() - start, longestDispatch = 0;
            while (! done)
            {
                const auto sliceStart = juce::Time::getMillisecondCounterHiRes();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                // An idle slice still lasts about the 1 ms it was asked for, so that is taken off:
                // a slice of 9 ms counts as 8 ms of work. Starting from 0 keeps a slightly short
                // slice from giving a negative figure.
                longestDispatch = juce::jmax (longestDispatch, juce::Time::getMillisecondCounterHiRes() - sliceStart - 1.0);
            }
            // With a call of 2 ms and a longest dispatch of 8 ms this iteration counts as 10 ms.
            // The wall time keeps its own maximum, so the two worst figures may come from
            // different iterations.
            worstMessageThreadMs = juce::jmax (worstMessageThreadMs, part + longestDispatch);
            wallMs = juce::jmax (wallMs, juce::Time::getMillisecondCounterHiRes() - start);
        }
        state.counters["message_thread_ms_worst"] = worstMessageThreadMs;
        state.counters["until_loaded_ms_worst"] = wallMs;
        state.counters["nodes"] = graph.getGraph().getNumNodes();
        // Puts back what Setup chose, since the setting outlasts this function.
        AppSettings::setPluginsInProcess (true);
    }
    // Reference: reading, deciphering and parsing only.
    void BM_DecipherAndParseOnly (benchmark::State& state)
    {
        for (auto _ : state)
        {
            juce::MemoryBlock data;
            setup->builtIn.loadFileAsData (data);
            auto root = EffectFileFormat::decode (data);
            benchmark::DoNotOptimize (root);
        }
    }

    // Reference: rebuilding the graph from a parsed document.
    void BM_RebuildOnly (benchmark::State& state)
    {
        // Read and decoded once, before the loop, so that neither is timed; the same document
        // serves every rebuild.
        juce::MemoryBlock data;
        setup->builtIn.loadFileAsData (data);
        const auto root = EffectFileFormat::decode (data);

        FilterGraph graph (setup->formats);
        graph.setUserSettings (nullptr);
        for (auto _ : state)
            graph.restoreGraphFromXml (*root);
    }
}

namespace
{
    /** A device thread that calls the player once per block at the block's
        real-time pace, as an engine device does, and notes the longest gap
        between the ends of two callbacks and the longest callback. */
    class PacedDevice : public juce::Thread
    {
    public:
        // Keeps only a reference, so the callback object must outlive the thread.
        PacedDevice (juce::AudioIODeviceCallback& cb) : juce::Thread ("paced device"), callback (cb) {}

        void run() override
        {
            juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
            const auto period = (double) blockSize / sampleRate * 1000.0;
            auto next = juce::Time::getMillisecondCounterHiRes();
            // Zero means that no callback has ended yet, so the first one records no gap.
            double lastEnd = 0.0;

            while (! threadShouldExit())
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                callback.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2,
                                                           blockSize, {});
                const auto end = juce::Time::getMillisecondCounterHiRes();
                // Only this thread writes the maxima, so a separate load and store lose nothing;
                // they are atomic for the sake of the thread that reads them.
                longestCallback = juce::jmax (longestCallback.load(), end - start);
                if (lastEnd > 0.0)
                    longestGap = juce::jmax (longestGap.load(), end - lastEnd);
                lastEnd = end;
                ++blocks;

                // The deadline moves on by a fixed period, not from the current time, so delays
                // don't add up. After a 3 ms callback about 7.67 ms remain, and the sleep is cut
                // to 7. After a 12 ms one the wait is negative, and the next block starts at once
                // to catch up.
                next += period;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();
                if (wait > 0.0)
                    juce::Thread::sleep ((int) wait);
            }
        }

        static constexpr int blockSize = 512;
        static constexpr double sampleRate = 48000.0;
        juce::AudioIODeviceCallback& callback;
        std::atomic<double> longestGap { 0.0 }, longestCallback { 0.0 };
        std::atomic<int> blocks { 0 };
    };

    // Only describes a device to the player: its rate, block size and channels, taken from
    // PacedDevice so that the two agree. It ignores the callback given to start; PacedDevice makes
    // the calls.
    struct FakeDevice : public juce::AudioIODevice
    {
        FakeDevice() : juce::AudioIODevice ("paced", "bench") {}
        juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override  { return { "L", "R" }; }
        juce::Array<double> getAvailableSampleRates() override { return { PacedDevice::sampleRate }; }
        juce::Array<int> getAvailableBufferSizes() override { return { PacedDevice::blockSize }; }
        int getDefaultBufferSize() override { return PacedDevice::blockSize; }
        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
        void close() override {}
        bool isOpen() override { return true; }
        void start (juce::AudioIODeviceCallback*) override {}
        void stop() override {}
        bool isPlaying() override { return true; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return PacedDevice::blockSize; }
        double getCurrentSampleRate() override { return PacedDevice::sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        // A bit mask: 3 is binary 11, so channels 0 and 1 are active, matching the two channels
        // PacedDevice passes.
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override { return 3; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }
    };

    // Loading while the device thread renders: the time on the message thread
    // per load, and the longest gap between two callbacks over the whole run
    // (one block is 10.67 ms; a gap beyond it would be heard).
    void BM_LoadWhileRendering (benchmark::State& state)
    {
        FilterGraph graph (setup->formats);
        graph.setUserSettings (nullptr);
        // Loaded once beforehand, so the device thread has an effect to render before the first
        // timed load.
        graph.loadDocument (setup->builtIn);

        FilterGraphPlayer player (graph, false);
        FakeDevice device;
        // The player is told of the device before the thread makes its first callback, the order
        // JUCE's callback interface lays down.
        player.audioDeviceAboutToStart (&device);
        PacedDevice thread (player);
        thread.startThread (juce::Thread::Priority::highest);
        // Lets four or five blocks pass before the first load; they count towards the gap and
        // callback figures too.
        juce::Thread::sleep (50);

        double longestLoad = 0.0;
        for (auto _ : state)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto result = graph.loadDocument (setup->builtIn);
            longestLoad = juce::jmax (longestLoad, juce::Time::getMillisecondCounterHiRes() - start);
            benchmark::DoNotOptimize (result);
            // Gives pending messages about 1 ms between loads. This is part of the benchmark's own
            // time per iteration but not of longestLoad.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        // The thread ends before the player is told that the device has stopped, so no callback
        // can follow that call, and the counters read below are final.
        thread.stopThread (2000);
        player.audioDeviceStopped();
        state.counters["longest load ms"] = longestLoad;
        state.counters["block ms"] = PacedDevice::blockSize / PacedDevice::sampleRate * 1000.0;
        state.counters["longest callback gap ms"] = thread.longestGap.load();
        state.counters["longest callback ms"] = thread.longestCallback.load();
        state.counters["blocks"] = thread.blocks.load();
    }
}

// The count is fixed because the longest load and gap are maxima, which tend to grow with the
// number of loads; runs compare only at equal counts.
BENCHMARK (BM_LoadWhileRendering)->Unit (benchmark::kMillisecond)->Iterations (40);
BENCHMARK (BM_DecipherAndParseOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RebuildOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadFiveNodeEffect)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadFiveNodeEffectWithVst)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadFiveNodeEffectWithVst_Isolated)->Unit (benchmark::kMillisecond)->Iterations (10);

// The order of the locals matters: JUCE is initialised first and shut down last, so Setup, with
// its formats and processors, is built and destroyed while JUCE is alive. This thread becomes the
// message thread, which the dispatch loops in the benchmarks rely on.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    Setup s;
    setup = &s;
    benchmark::RunSpecifiedBenchmarks();
    setup = nullptr;
    benchmark::Shutdown();
    return 0;
}
