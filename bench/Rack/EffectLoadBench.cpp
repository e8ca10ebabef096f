// Loading a 5-node effect file: read, decipher, parse and rebuild the graph,
// as choosing an effect in the library does. Reported beside references
// measured in the same run: deciphering and parsing alone, and rebuilding
// from an already parsed document.

#include "Rack/EffectFileFormat.h"
#include "Rack/FilterGraph.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/ManipulatorFilter.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/RackFormats.h"
#include "Rack/ReverbFilter.h"
#include "App/ProgramFolder.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>

namespace
{
    juce::XmlElement* filter (const juce::PluginDescription& d, int uid)
    {
        auto* e = new juce::XmlElement ("FILTER");
        e->setAttribute ("uid", uid);
        e->setAttribute ("x", 0.5);
        e->setAttribute ("y", 0.1 * uid);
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

    struct Setup
    {
        Setup()
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-bench-", "");
            folder.createDirectory();
            ::setenv ("ZUV_HOME", folder.getFullPathName().toRawUTF8(), 1);
            createDataFolders();
            addRackFormats (formats);
            loadOutsideProcessors (formats);

            // Saved by the program's own writer, so the file is a real effect file.
            FilterGraph graph (formats);
            graph.setUserSettings (nullptr);
            graph.restoreGraphFromXml (*fiveNodeEffect (ReverbFilter::getPluginDescription()));
            builtIn = folder.getChildFile ("effect/five.efx");
            graph.saveDocument (builtIn);

            const juce::File zamVerb ("/usr/lib/vst/ZamVerb-vst.so");
            if (zamVerb.existsAsFile())
            {
                zamVerb.copyFileTo (folder.getChildFile ("vst/ZamVerb-vst.so"));
                juce::PluginDescription d;
                d.name = "ZamVerb";
                d.pluginFormatName = "VST";
                d.fileOrIdentifier = "ZamVerb-vst.so";
                graph.restoreGraphFromXml (*fiveNodeEffect (d));
                withVst = folder.getChildFile ("effect/five-vst.efx");
                graph.saveDocument (withVst);
            }
        }

        ~Setup()
        {
            OutsideProcessors::releaseOutsideProcessors();
            folder.deleteRecursively();
        }

        juce::File folder, builtIn, withVst;
        juce::AudioPluginFormatManager formats;
    };

    Setup* setup = nullptr;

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
        juce::MemoryBlock data;
        setup->builtIn.loadFileAsData (data);
        const auto root = EffectFileFormat::decode (data);

        FilterGraph graph (setup->formats);
        graph.setUserSettings (nullptr);
        for (auto _ : state)
            graph.restoreGraphFromXml (*root);
    }
}

BENCHMARK (BM_DecipherAndParseOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RebuildOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadFiveNodeEffect)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadFiveNodeEffectWithVst)->Unit (benchmark::kMicrosecond);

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
