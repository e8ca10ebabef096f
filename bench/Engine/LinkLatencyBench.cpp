// End-to-end latency of the virtual card at BufferSize 2 (441-frame blocks at
// 44100 Hz), next to Pulse's own module-loopback at the link's 20 ms target,
// all measured in one run with the same probe:
//   Direct        play into zuvvad_mix, record zuvvad_mic (the probe's own bias)
//   LinkMusic     zuvvad_music -> card link -> engine -> zuvvad_mix -> zuvvad_mic
//   LinkMic       microphone -> SAODEV -> engine -> card link -> zuvvad_mic
//   (the engine's own link: on PipeWire the native one; the _PulseLink runs
//   force the Pulse link, for comparison on PipeWire)
//   LoopbackMusic module-loopback zuvvad_music.monitor -> zuvvad_mix (latency_msec=20)
//   LoopbackMic   module-loopback microphone -> zuvvad_mix (latency_msec=20)
// The probe plays short tone bursts into the input with its own playback
// stream and finds them in its record stream on the output by correlation with
// the burst; each side's time comes from the server's latency figures. Needs a
// Pulse server: run inside scripts/test-env.sh (ZUV_SOUND_SERVER=pipewire for
// PipeWire). ZUV_BENCH_BUFFER=1 runs SAODEV at BufferSize 1 (220 frames).
// Reports latency_ms (median) and found (bursts seen); the link's runs also
// what the server granted its streams and what its latency control cut.

#include "Engine/MyAudioManager.h"
#include "Engine/CardLinkSelector.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "Platform/PulseStream.h"
#include "BenchCard.h"

#include <benchmark/benchmark.h>
#include <pulse/rtclock.h>
#include <algorithm>
#include <cmath>

namespace
{
    constexpr int rate = 44100;
    constexpr int burstLength = 96;
    constexpr const char* micFeed = "bench_mic_feed";
    constexpr const char* micSource = "bench_mic";

    int bufferChoice()
    {
        return juce::SystemStats::getEnvironmentVariable ("ZUV_BENCH_BUFFER", "2").getIntValue();
    }

    std::vector<float> burst()
    {
        std::vector<float> b (burstLength);
        for (int i = 0; i < burstLength; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (burstLength - 1));
            b[(size_t) i] = (float) (0.8 * window * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * i / rate));
        }
        return b;
    }

    /** Plays bursts into a sink and finds them in a source. */
    class LatencyProbe
    {
    public:
        LatencyProbe (const juce::String& sinkName, const juce::String& sourceName) : sink (sinkName), source (sourceName) {}

        bool connect (juce::String& error)
        {
            if (! pulse.connect())
            {
                error = pulse.getLastError();
                return false;
            }

            PulseStream::Settings out;
            out.direction = PulseStream::Direction::playback;
            out.device = sink;
            out.sampleRate = rate;
            out.targetLength = (juce::uint32) (rate / 100 * 8 * 2);
            out.prebuffer = (juce::uint32) (rate / 100 * 8);
            out.minRequest = (juce::uint32) (rate / 100 * 8);

            PulseStream::Settings in;
            in.direction = PulseStream::Direction::record;
            in.device = source;
            in.sampleRate = rate;
            in.fragmentSize = (juce::uint32) (rate / 100 * 8);

            if (! player.connect (out) || ! recorder.connect (in))
            {
                error = player.getLastError() + recorder.getLastError();
                return false;
            }
            return true;
        }

        /** Latencies in ms, one per burst found. */
        std::vector<double> measure (int bursts, double warmUpSeconds, double intervalSeconds)
        {
            const auto shape = burst();
            const auto firstAt = (juce::int64) (warmUpSeconds * rate);
            const auto every = (juce::int64) (intervalSeconds * rate);
            const auto totalFrames = firstAt + bursts * every + rate / 2;

            std::vector<double> playedAt ((size_t) bursts, -1.0);
            std::vector<float> captured;
            std::vector<std::pair<size_t, double>> chunks;   // (first sample, its capture time in us)
            std::vector<float> chunk (2 * 4096);
            juce::int64 written = 0;

            PulseContext::Lock lock (pulse);
            while (written < totalFrames || (juce::int64) captured.size() < totalFrames - firstAt / 2)
            {
                pulse.waitForEvent();

                if (player.hasFailedLocked() || recorder.hasFailedLocked())
                    break;

                for (auto writable = player.getWritableBytes(); writable >= 8 * 441 && written < totalFrames;
                     writable = player.getWritableBytes())
                {
                    const auto frames = (juce::int64) juce::jmin ((size_t) 4096, writable / 8);
                    const auto latency = player.getLatencyMicros().value_or (0);
                    const auto now = (double) pa_rtclock_now();

                    for (juce::int64 f = 0; f < frames; ++f)
                    {
                        const auto position = written + f - firstAt;
                        float v = 0.0f;
                        if (position >= 0 && position / every < bursts && position % every < burstLength)
                            v = shape[(size_t) (position % every)];
                        chunk[(size_t) (2 * f)] = chunk[(size_t) (2 * f + 1)] = v;
                    }

                    for (int b = 0; b < bursts; ++b)
                    {
                        const auto start = firstAt + b * every;
                        if (start >= written && start < written + frames)
                            playedAt[(size_t) b] = now + (double) latency + (double) (start - written) * 1.0e6 / rate;
                    }

                    player.write (chunk.data(), (size_t) frames * 8);
                    written += frames;
                }

                const auto readable = recorder.getReadableBytes() / 8 * 8;
                if (readable > 0)
                {
                    const auto latency = recorder.getLatencyMicros().value_or (0);
                    const auto now = (double) pa_rtclock_now();
                    std::vector<float> data (readable / 4);
                    recorder.read (data.data(), readable);
                    chunks.push_back ({ captured.size(), now - (double) latency });
                    for (size_t i = 0; i < data.size(); i += 2)
                        captured.push_back (data[i]);
                }
            }

            return findBursts (captured, chunks, playedAt, shape);
        }

    private:
        static std::vector<double> findBursts (const std::vector<float>& x, const std::vector<std::pair<size_t, double>>& chunks,
                                               const std::vector<double>& playedAt, const std::vector<float>& shape)
        {
            std::vector<double> latencies;
            for (size_t i = 0; i + 2 * burstLength < x.size(); ++i)
            {
                if (std::abs (x[i]) < 0.1f)
                    continue;

                // The burst's start: the best match of the shape around the first loud sample.
                size_t best = i;
                double bestScore = -1;
                for (size_t start = i >= (size_t) burstLength ? i - (size_t) burstLength : 0; start <= i; ++start)
                {
                    double score = 0;
                    for (size_t k = 0; k < shape.size(); ++k)
                        score += x[start + k] * shape[k];
                    if (score > bestScore)
                    {
                        bestScore = score;
                        best = start;
                    }
                }

                auto chunk = std::upper_bound (chunks.begin(), chunks.end(), std::make_pair (best, 1.0e300)) - 1;
                const auto capturedAt = chunk->second + (double) (best - chunk->first) * 1.0e6 / rate;

                double closest = 1.0e300;
                for (auto played : playedAt)
                    if (played > 0 && capturedAt >= played - 5000.0 && capturedAt - played < closest)
                        closest = capturedAt - played;

                if (closest < 2.0e6)
                    latencies.push_back (closest / 1000.0);

                i = best + rate / 10;   // the next burst is further away
            }
            return latencies;
        }

        juce::String sink, source;
        PulseContext pulse { "latency probe" };
        PulseStream player { pulse, "probe out" }, recorder { pulse, "probe in" };
    };

    /** The card and a microphone the probe can speak into: a null sink the
        probe plays into, remapped as a source; SAODEV takes it and the first
        speakers, BufferSize 2 (or ZUV_BENCH_BUFFER). */
    struct Setup : BenchCard
    {
        Setup() : BenchCard (rate)
        {
            ready = ready
                 && load ("module-null-sink", "sink_name=" + juce::String (micFeed))
                 && load ("module-remap-source", "source_name=" + juce::String (micSource) + " master=" + micFeed + ".monitor")
                 && chooseHardware (micSource, bufferChoice(), { micFeed });
        }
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

    void report (benchmark::State& state, const juce::String& sink, const juce::String& source, double warmUp)
    {
        LatencyProbe probe (sink, source);
        juce::String error;
        if (! probe.connect (error))
        {
            state.SkipWithError (("probe: " + error).toRawUTF8());
            return;
        }

        auto latencies = probe.measure (12, warmUp, 0.3);
        state.counters["found"] = (double) latencies.size();
        if (latencies.empty())
        {
            state.SkipWithError ("no burst came through");
            return;
        }
        std::nth_element (latencies.begin(), latencies.begin() + (long) latencies.size() / 2, latencies.end());
        state.counters["latency_ms"] = latencies[latencies.size() / 2];
    }

    template <typename Fn>
    void withSetup (benchmark::State& state, Fn&& body)
    {
        Setup setup;
        if (! setup.ready)
        {
            state.SkipWithError (("setup: " + setup.problem).toRawUTF8());
            return;
        }
        for (auto _ : state)
            body (setup);
    }

    void withEngine (benchmark::State& state, const juce::String& sink, const juce::String& source, bool pulseLink)
    {
        withSetup (state, [&] (Setup&)
        {
            MyAudioManager engine (pulseLink ? std::make_unique<PulseCardLink>() : nullptr);
            PassThrough graph;
            engine.addAudioCallback (&graph);
            engine.setSampleRate (rate);
            for (auto level : { &EngineDeviceManager::setMusicVolume, &EngineDeviceManager::setMicVolume,
                                &EngineDeviceManager::setMonitorVolume, &EngineDeviceManager::setRecordVolume })
                (engine.*level) (100);
            engine.setStereoMix (true);

            const auto error = engine.open (2, 2);
            if (error.isNotEmpty())
            {
                state.SkipWithError (("engine: " + error).toRawUTF8());
            }
            else
            {
                report (state, sink, source, 3.0);

                // What the link was granted and what its latency control cut.
                auto* link = &engine.getStreamer().getLink();
                if (auto* selector = dynamic_cast<CardLinkSelector*> (link))
                    link = selector->getActive();
                const auto ms = [] (size_t bytes) { return (double) bytes / 8.0 / rate * 1000.0; };
                if (auto* pulse = dynamic_cast<PulseCardLink*> (link))
                {
                    const auto metrics = pulse->getMetrics();
                    state.counters["mix_tlength_ms"] = ms (metrics.mix.targetLength);
                    state.counters["mix_minreq_ms"] = ms (metrics.mix.minRequest);
                    state.counters["mix_cushion_ms"] = ms (metrics.playbackCushion);
                    state.counters["music_frag_ms"] = ms (metrics.music.fragmentSize);
                }
                if (auto* pipeWire = dynamic_cast<PipeWireCardLink*> (link))
                {
                    state.counters["pipewire_link"] = 1;
                    state.counters["mix_cushion_ms"] = ms (pipeWire->getPlaybackCushion());
                    state.counters["music_lump_ms"] = ms (pipeWire->getLargestLump());
                }
                {
                    auto& v = engine.getStreamer();
                    state.counters["music_misses"] = v.getMusicMisses();
                    state.counters["music_cushion_ms"] = ms (v.getMusicCushion());
                }
                if (link != nullptr)
                {
                    const auto stats = link->getStats();
                    state.counters["cut_in"] = stats.droppedFetches;
                    state.counters["cut_queue_ms"] = ms ((size_t) engine.getStreamer().getMusicCut());
                    state.counters["cut_out"] = stats.droppedSends;
                    state.counters["underruns"] = stats.underruns;
                }
            }

            engine.close();
            engine.removeAudioCallback (&graph);
        });
    }

    void withLoopback (benchmark::State& state, const juce::String& from, const juce::String& sink, const juce::String& source)
    {
        withSetup (state, [&] (Setup& setup)
        {
            const auto module = setup.control.loadModule (PulseNames::loopbackModule,
                                                          "source=" + from + " sink=" + PulseNames::mixSink
                                                              + " latency_msec=" + juce::String (PulseCardLink::targetMs));
            if (! module.has_value())
            {
                state.SkipWithError ("module-loopback did not load");
                return;
            }
            report (state, sink, source, 3.0);
            setup.control.unloadModule (*module);
        });
    }
}

static void BM_Latency_Direct (benchmark::State& state)
{
    withSetup (state, [&] (Setup&) { report (state, PulseNames::mixSink, PulseNames::micSource, 2.0); });
}

static void BM_Latency_LinkMusic (benchmark::State& state)
{
    withEngine (state, PulseNames::musicSink, PulseNames::micSource, false);
}

static void BM_Latency_LinkMic (benchmark::State& state)
{
    withEngine (state, micFeed, PulseNames::micSource, false);
}

static void BM_Latency_LinkMusic_PulseLink (benchmark::State& state)
{
    withEngine (state, PulseNames::musicSink, PulseNames::micSource, true);
}

static void BM_Latency_LinkMic_PulseLink (benchmark::State& state)
{
    withEngine (state, micFeed, PulseNames::micSource, true);
}

static void BM_Latency_LoopbackMusic (benchmark::State& state)
{
    withLoopback (state, PulseNames::monitorOf (PulseNames::musicSink), PulseNames::musicSink, PulseNames::micSource);
}

static void BM_Latency_LoopbackMic (benchmark::State& state)
{
    withLoopback (state, micSource, micFeed, PulseNames::micSource);
}

BENCHMARK (BM_Latency_Direct)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMusic)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMic)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMusic_PulseLink)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMic_PulseLink)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LoopbackMusic)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LoopbackMic)->Iterations (1)->Unit (benchmark::kMillisecond);
