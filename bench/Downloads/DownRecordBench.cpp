// The download history as the downloads page loads it at start and saves it
// after each change, for 10k, 30k and 1M entries (a 1M history is about
// 124 MB). The reference is reading the same file's bytes and checking them
// as UTF-8, the least any loader does; the figures that matter are the ratios
// to it, which stay flat when loading and saving grow linearly.

#include "Downloads/DownRecordFile.h"
#include "App/Utf8Text.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::Array<DownloadItem> history (int entries)
    {
        juce::Array<DownloadItem> items;
        items.ensureStorageAllocated (entries);
        for (int i = 0; i < entries; ++i)
        {
            DownloadItem item;
            item.name = juce::String::fromUTF8 ("声音包/欢呼 ") + juce::String (i) + ".zip";
            item.id = juce::Uuid().toDashedString();
            item.kind = 1 + i % 2;
            item.dir = juce::String::fromUTF8 ("我的分类");
            item.status = DownloadItem::complete;
            items.add (item);
        }
        return items;
    }

    struct HistoryFile
    {
        explicit HistoryFile (int entries)
            : file (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-down-record-", ".xml"))
        {
            DownRecordFile::save (history (entries), file);
        }
        ~HistoryFile() { file.deleteFile(); }

        juce::File file;
    };

    double secondsOf (const std::function<void()>& work)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    void BM_DownRecordLoadAndSave (benchmark::State& state)
    {
        const auto entries = (int) state.range (0);
        const HistoryFile stored (entries);
        const auto copy = stored.file.getSiblingFile (stored.file.getFileName() + ".copy");

        double reference = 0, load = 0, save = 0;
        juce::Array<DownloadItem> items;
        for (auto _ : state)
        {
            reference = secondsOf ([&] {
                juce::MemoryBlock bytes;
                stored.file.loadFileAsData (bytes);
                benchmark::DoNotOptimize (Utf8Text::isValid (bytes.getData(), bytes.getSize()));
            });
            load = secondsOf ([&] { items = DownRecordFile::load (stored.file); });
            save = secondsOf ([&] { DownRecordFile::save (items, copy); });
            state.SetIterationTime (load);
        }
        copy.deleteFile();

        if (items.size() != entries)
            state.SkipWithError ("the history did not load whole");
        state.counters["entries"] = entries;
        state.counters["file_MB"] = (double) stored.file.getSize() / 1.0e6;
        state.counters["reference_s"] = reference;
        state.counters["load_s"] = load;
        state.counters["save_s"] = save;
        state.counters["load_per_reference"] = load / reference;
        state.counters["save_per_reference"] = save / reference;
    }
}

BENCHMARK (BM_DownRecordLoadAndSave)->Arg (10000)->Arg (30000)->Arg (1000000)
    ->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_MAIN();
