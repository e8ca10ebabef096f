// How soon a program that starts playing lands where it was sent last time:
// real programs (paplay under names of their own) on the environment's
// server with the card's sinks, the router running, and an independent
// client that notes when it first hears of each stream and when it sees the
// stream on its target sink; beside it the router's own figure, from the
// stream's creation event to the server's confirmation of the move. One program at a time (repeated), then twenty
// started together (in bursts of five: the server's socket refuses more
// connections at one instant). Figures in milliseconds: min, median, max.

#include "Routing/StreamRouter.h"
#include "SystemDevices/VirtualCard.h"
#include "Platform/PulseNames.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <map>
#include <mutex>

namespace
{
    const juce::String target (PulseNames::listenSink);

    class Clock : private SinkInputWatcher::Listener
    {
    public:
        Clock() { watcher.start (*this); }
        ~Clock() override { watcher.stop(); }

        struct Times { double seen = 0, moved = 0; };

        /** Waits until every binary's stream was seen on the target. */
        bool waitForMoves (const juce::StringArray& binaries, int timeoutMs)
        {
            std::unique_lock<std::mutex> sl (lock);
            return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&]
            {
                for (const auto& b : binaries)
                    if (times.count (b) == 0 || times[b].moved == 0)
                        return false;
                return true;
            });
        }

        std::map<juce::String, Times> take()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return std::exchange (times, {});
        }

    private:
        void streamSeen (const SinkInputWatcher::Stream& s, bool) override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            {
                const std::lock_guard<std::mutex> sl (lock);
                auto& t = times[s.binary];
                if (t.seen == 0)
                    t.seen = now;
                if (t.moved == 0 && s.sinkName == target)
                    t.moved = now;
            }
            changed.notify_all();
        }
        void streamGone (juce::uint32) override {}

        SinkInputWatcher watcher;
        std::mutex lock;
        std::condition_variable changed;
        std::map<juce::String, Times> times;
    };

    std::unique_ptr<juce::ChildProcess> play (const juce::String& binary)
    {
        auto p = std::make_unique<juce::ChildProcess>();
        p->start (juce::StringArray { "paplay", "--raw", "--property=application.process.binary=" + binary,
                                      "--property=application.name=" + binary, "/dev/zero" }, 0);
        return p;
    }

    void addFigures (benchmark::State& state, const char* prefix, std::vector<double> delays)
    {
        std::sort (delays.begin(), delays.end());
        state.counters[juce::String (prefix).toStdString() + "count"] = (double) delays.size();
        if (! delays.empty())
        {
            state.counters[juce::String (prefix).toStdString() + "min_ms"] = delays.front();
            state.counters[juce::String (prefix).toStdString() + "median_ms"] = delays[delays.size() / 2];
            state.counters[juce::String (prefix).toStdString() + "max_ms"] = delays.back();
        }
    }

    /** The observer's figures (first heard of -> seen on the target) and the
        router's own (creation event -> move confirmed by the server). */
    void report (benchmark::State& state, const std::map<juce::String, Clock::Times>& times,
                 const std::vector<StreamRouter::MoveTiming>& moves, int expected)
    {
        std::vector<double> seen, routed;
        for (const auto& [binary, t] : times)
            if (t.moved > 0)
                seen.push_back (t.moved - t.seen);
        for (const auto& m : moves)
            routed.push_back (m.movedMs - m.seenMs);
        state.counters["expected"] = expected;
        addFigures (state, "observer_", seen);
        addFigures (state, "router_", routed);
    }

    struct Card
    {
        Card()
        {
            pulse.connect();
            juce::String error;
            VirtualCard::create (pulse, 48000, error);
            pulse.setDefaultSink (PulseNames::musicSink);
        }
        ~Card()
        {
            pulse.setDefaultSink (juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers"));
            VirtualCard::remove (pulse);
        }
        PulseContext pulse { "routing bench" };
    };
}

static void BM_RouteOneProgram (benchmark::State& state)
{
    Card card;
    const auto folder = juce::File::createTempFile ("routes");
    RouteMemory memory (folder.getChildFile (RouteMemory::fileName));
    StreamRouter router (memory);
    router.start ("fake_speakers");
    Clock clock;

    std::map<juce::String, Clock::Times> all;
    int n = 0;
    for (auto _ : state)
        for (int i = 0; i < 20; ++i, ++n)
        {
            const auto name = "zuvbench-one" + juce::String (n);
            memory.remember (name, name, ProgramRoute::listenOnly);
            auto program = play (name);
            clock.waitForMoves ({ name }, 5000);
            program->kill();
            for (auto& [k, v] : clock.take())
                all[k] = v;
        }
    report (state, all, router.takeMoveTimings(), n);
    router.stop();
    folder.deleteRecursively();
}
BENCHMARK (BM_RouteOneProgram)->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_RouteTwentyPrograms (benchmark::State& state)
{
    Card card;
    const auto folder = juce::File::createTempFile ("routes");
    RouteMemory memory (folder.getChildFile (RouteMemory::fileName));
    juce::StringArray names;
    for (int i = 0; i < 20; ++i)
    {
        names.add ("zuvbench-many" + juce::String (i));
        memory.remember (names[i], names[i], ProgramRoute::listenOnly);
    }
    StreamRouter router (memory);
    router.start ("fake_speakers");
    Clock clock;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<juce::ChildProcess>> programs;
        for (int burst = 0; burst < 4; ++burst)
        {
            for (int i = burst * 5; i < burst * 5 + 5; ++i)
                programs.push_back (play (names[i]));
            juce::Thread::sleep (30);   // the socket's backlog drains (no routing waited for)
        }
        clock.waitForMoves (names, 10000);
        for (auto& p : programs)
            p->kill();
    }
    report (state, clock.take(), router.takeMoveTimings(), 20);
    router.stop();
    folder.deleteRecursively();
}
BENCHMARK (BM_RouteTwentyPrograms)->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
