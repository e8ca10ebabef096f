// End-to-end latency of the virtual card at BufferSize 2 (441-frame blocks at
// 44100 Hz), next to Pulse's own module-loopback at the link's 20 ms target,
// all measured in one run with the same probe:
//   Direct        play into zuvvad_mix, record zuvvad_mic (what the card's own hop costs)
//   LinkMusic     zuvvad_music -> card link -> engine -> zuvvad_mix -> zuvvad_mic
//   LinkMic       microphone -> SAODEV -> engine -> card link -> zuvvad_mic
//   (the engine's own link: on PipeWire the native one; the _PulseLink runs
//   force the Pulse link, for comparison on PipeWire)
//   LoopbackMusic module-loopback zuvvad_music.monitor -> zuvvad_mix (latency_msec=20)
//   LoopbackMic   module-loopback microphone -> zuvvad_mix (latency_msec=20)
// The probe plays short tone bursts into the input sink and finds each one in
// the sink's monitor and in the output source: the latency is from the one to
// the other, whatever the player's own buffer. On PulseAudio two record
// streams, timed by the server's latency figures; on PipeWire, whose Pulse
// server reports none, one pw-record stream with a channel on each, so both
// are the same graph cycles and the figure is exact. Needs a Pulse server: run
// inside scripts/test-env.sh (ZUV_SOUND_SERVER=pipewire for PipeWire).
// ZUV_BENCH_BUFFER=1 runs SAODEV at BufferSize 1 (220 frames).
// Reports latency_ms (median) with latency_min_ms and latency_max_ms, and found
// (bursts seen); the link's runs also what the server granted its streams and
// what its latency control cut.

#include "Engine/MyAudioManager.h"
#include "BenchModules.h"
#include "Engine/CardLinkSelector.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "Platform/PulseStream.h"
#include "BenchCard.h"
#include "BenchPluginChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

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

    /** What one record stream captured, and when. A chunk read now was
        captured no later than now less the latency the server reports, so its
        last sample lies on or above the line of true capture times; the
        samples are the source's clock, which may run a little apart from the
        system's. The line is the lower envelope of those bounds: it does not
        depend on how full a read happened to be. (Where the server reports
        no latency at all, PipeWire's Pulse server, the bounds are no help:
        GraphCapture serves there.) */
    struct Capture
    {
        std::vector<float> samples;                       // the first channel
        std::vector<std::pair<size_t, double>> bounds;    // (a chunk's last sample, captured no later than, us)

        void add (const float* interleaved, size_t frames, double readAt, double reportedLatency)
        {
            for (size_t i = 0; i < frames; ++i)
                samples.push_back (interleaved[2 * i]);
            bounds.push_back ({ samples.size() - 1, readAt - reportedLatency });
        }

        /** Fits the capture times: the tightest bound in each eighth of the
            recording, and the line through two of those that stays below all
            of them and closest to them, its clock within 0.5% of the system's. */
        void fit()
        {
            const auto nominal = 1.0e6 / rate;
            std::vector<std::pair<double, double>> lowest;   // (sample, bound less its nominal time)
            const auto segments = 8;
            for (int g = 0; g < segments; ++g)
            {
                const auto from = bounds.size() * (size_t) g / segments, to = bounds.size() * (size_t) (g + 1) / segments;
                double best = 1.0e300, at = 0;
                for (auto i = from; i < to; ++i)
                    if (const auto v = bounds[i].second - (double) bounds[i].first * nominal; v < best)
                    {
                        best = v;
                        at = (double) bounds[i].first;
                    }
                if (to > from)
                    lowest.push_back ({ at, best });
            }

            start = 1.0e300;
            for (const auto& [at, v] : lowest)
                start = std::min (start, v);
            perSample = nominal;
            double bestGap = 1.0e300;
            for (size_t i = 0; i < lowest.size(); ++i)
                for (size_t j = i + 1; j < lowest.size(); ++j)
                {
                    const auto slope = (lowest[j].second - lowest[i].second) / (lowest[j].first - lowest[i].first);
                    if (std::abs (slope) > 0.005 * nominal)
                        continue;
                    const auto offset = lowest[i].second - slope * lowest[i].first;
                    double gap = 0;
                    bool below = true;
                    for (const auto& [at, v] : lowest)
                    {
                        const auto d = v - (offset + slope * at);
                        below = below && d > -1.0;
                        gap += d;
                    }
                    if (below && gap < bestGap)
                    {
                        bestGap = gap;
                        start = offset;
                        perSample = nominal + slope;
                    }
                }
        }

        /** When the sample was captured, in us of pa_rtclock_now() (after fit()). */
        double timeOf (size_t sample) const { return start + (double) sample * perSample; }

        double start = 0, perSample = 0;
    };

    /** The graph's own record of two ports, on PipeWire: pw-record with two
        channels, linked by hand to the input's monitor and to the output, so
        both are the same graph cycles and the latency is a sample count. */
    class GraphCapture
    {
    public:
        static constexpr const char* nodeName = "zuv-latency-probe";

        bool start (const juce::String& inputPort, const juce::String& outputPort, double seconds, juce::String& error)
        {
            const auto secondsText = juce::String ((int) std::ceil (seconds));
            if (! recorder.start (juce::StringArray { "timeout", "-s", "INT", secondsText, "pw-record", "--target", "0",
                                                      "--channels", "2", "--rate", juce::String (rate), "--format", "f32",
                                                      "--latency", "128",
                                                      "-P", juce::String ("{ node.name = ") + nodeName + " node.autoconnect = false }",
                                                      file.getFile().getFullPathName() }, 0))
            {
                error = "pw-record did not start";
                return false;
            }

            for (int i = 0; i < 60 && ! run ({ "pw-link", "-i" }).contains (juce::String (nodeName) + ":input_FR"); ++i)
                juce::Thread::sleep (50);
            if (! link (inputPort, "input_FL") || ! link (outputPort, "input_FR"))
            {
                error = "pw-link could not link " + inputPort + " and " + outputPort + " to the probe";
                return false;
            }
            return true;
        }

        /** Waits for the recording's end; the input in channel 0, the output in 1. */
        bool finish (std::vector<float>& input, std::vector<float>& output)
        {
            recorder.waitForProcessToFinish (60000);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.getFile().createInputStream().release(), true));
            if (reader == nullptr || reader->numChannels != 2)
                return false;
            juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
            reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
            input.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
            output.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + buffer.getNumSamples());
            return true;
        }

    private:
        static juce::String run (const juce::StringArray& command)
        {
            juce::ChildProcess p;
            return p.start (command) ? p.readAllProcessOutput() : juce::String();
        }

        static bool link (const juce::String& from, const juce::String& toPort)
        {
            juce::ChildProcess p;
            return p.start (juce::StringArray { "pw-link", from, juce::String (nodeName) + ":" + toPort }, 0)
                && p.waitForProcessToFinish (5000) && p.getExitCode() == 0;
        }

        juce::ChildProcess recorder;
        juce::TemporaryFile file { ".wav" };
    };

    /** Plays bursts into a sink and finds them in the sink's monitor and in a
        source: the latency is from one to the other, so the player's timing
        does not count. On PulseAudio two record streams, timed by the server's
        latency figures; on PipeWire, whose Pulse server reports no latencies,
        the graph's own record of both (GraphCapture). */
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
            const auto server = pulse.getServerInfo();
            onPipeWire = server.has_value() && server->serverName.containsIgnoreCase ("PipeWire");

            PulseStream::Settings out;
            out.direction = PulseStream::Direction::playback;
            out.device = sink;
            out.sampleRate = rate;
            out.targetLength = (juce::uint32) (rate / 100 * 8 * 2);
            out.prebuffer = (juce::uint32) (rate / 100 * 8);
            out.minRequest = (juce::uint32) (rate / 100 * 8);
            if (! player.connect (out))
            {
                error = player.getLastError();
                return false;
            }
            if (onPipeWire)
                return true;

            PulseStream::Settings in;
            in.direction = PulseStream::Direction::record;
            in.sampleRate = rate;
            in.fragmentSize = (juce::uint32) (rate / 100 * 8);
            auto reference = in;
            in.device = source;
            reference.device = PulseNames::monitorOf (sink);
            if (! recorder.connect (in) || ! referenceRecorder.connect (reference))
            {
                error = recorder.getLastError() + referenceRecorder.getLastError();
                return false;
            }
            return true;
        }

        /** Latencies in ms, one per burst found in the output. */
        std::vector<double> measure (int bursts, double warmUpSeconds, double intervalSeconds, juce::String& error)
        {
            const auto shape = burst();
            const auto firstAt = (juce::int64) (warmUpSeconds * rate);
            // A burst every interval and 37 frames: twelve of them fall at
            // every phase of a 441-frame block, so that the median is the
            // delay a sound meets on average, not the one of a single phase.
            const auto every = (juce::int64) (intervalSeconds * rate) + 37;
            const auto totalFrames = firstAt + bursts * every + rate / 2;

            GraphCapture graph;
            if (onPipeWire && ! graph.start (sink + ":monitor_FL", source + ":capture_FL", (double) totalFrames / rate + 1.5, error))
                return {};

            Capture captured, reference;
            std::vector<float> chunk (2 * 4096);
            juce::int64 written = 0;
            {
                PulseContext::Lock lock (pulse);
                const auto recording = [&] { return ! onPipeWire && ((juce::int64) captured.samples.size() < totalFrames - firstAt / 2
                                                                     || (juce::int64) reference.samples.size() < totalFrames - firstAt / 2); };
                while (written < totalFrames || recording())
                {
                    pulse.waitForEvent();

                    if (player.hasFailedLocked() || (! onPipeWire && (recorder.hasFailedLocked() || referenceRecorder.hasFailedLocked())))
                        break;

                    for (auto writable = player.getWritableBytes(); writable >= 8 * 441 && written < totalFrames;
                         writable = player.getWritableBytes())
                    {
                        const auto frames = (juce::int64) juce::jmin ((size_t) 4096, writable / 8);
                        for (juce::int64 f = 0; f < frames; ++f)
                        {
                            const auto position = written + f - firstAt;
                            float v = 0.0f;
                            if (position >= 0 && position / every < bursts && position % every < burstLength)
                                v = shape[(size_t) (position % every)];
                            chunk[(size_t) (2 * f)] = chunk[(size_t) (2 * f + 1)] = v;
                        }
                        player.write (chunk.data(), (size_t) frames * 8);
                        written += frames;
                    }

                    if (onPipeWire)
                        continue;
                    for (auto [stream, capture] : { std::pair { &recorder, &captured }, std::pair { &referenceRecorder, &reference } })
                    {
                        const auto readable = std::min (stream->getReadableBytes() / 8 * 8, chunk.size() * 4);
                        if (readable == 0)
                            continue;
                        const auto latency = (double) stream->getLatencyMicros().value_or (0);
                        const auto now = (double) pa_rtclock_now();
                        stream->read (chunk.data(), readable);
                        capture->add (chunk.data(), readable / 8, now, latency);
                    }
                }
            }

            if (onPipeWire)
            {
                // One clock for both channels: sample positions are times.
                if (! graph.finish (reference.samples, captured.samples))
                {
                    error = "pw-record left no readable recording";
                    return {};
                }
                reference.bounds = { { 0, 0.0 } };
                captured.bounds = { { 0, 0.0 } };
            }
            captured.fit();
            reference.fit();

            // Each burst in the output against the last one the input showed before it.
            const auto sent = findBursts (reference.samples, shape);
            std::vector<double> latencies;
            for (auto found : findBursts (captured.samples, shape))
            {
                const auto at = captured.timeOf (found);
                double closest = 1.0e300;
                for (auto s : sent)
                    if (const auto from = reference.timeOf (s); from <= at + 5000.0 && at - from < closest)
                        closest = at - from;
                if (closest < 2.0e6)
                    latencies.push_back (closest / 1000.0);
            }
            return latencies;
        }

    private:
        /** Where each burst starts: the best match of its shape around the first loud sample. */
        static std::vector<size_t> findBursts (const std::vector<float>& x, const std::vector<float>& shape)
        {
            std::vector<size_t> starts;
            for (size_t i = 0; i + 2 * burstLength < x.size(); ++i)
            {
                if (std::abs (x[i]) < 0.1f)
                    continue;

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
                starts.push_back (best);
                i = best + rate / 10;   // the next burst is further away
            }
            return starts;
        }

        juce::String sink, source;
        PulseContext pulse { "latency probe" };
        PulseStream player { pulse, "probe out" }, recorder { pulse, "probe in" }, referenceRecorder { pulse, "probe reference" };
        bool onPipeWire = false;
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

        auto latencies = probe.measure (12, warmUp, 0.3, error);
        state.counters["found"] = (double) latencies.size();
        if (latencies.empty())
        {
            state.SkipWithError (error.isNotEmpty() ? ("probe: " + error).toRawUTF8() : "no burst came through");
            return;
        }
        std::sort (latencies.begin(), latencies.end());
        state.counters["latency_ms"] = latencies[latencies.size() / 2];
        state.counters["latency_min_ms"] = latencies.front();
        state.counters["latency_max_ms"] = latencies.back();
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

    void withEngine (benchmark::State& state, const juce::String& sink, const juce::String& source, bool pulseLink,
                     juce::AudioIODeviceCallback* voice = nullptr)
    {
        withSetup (state, [&] (Setup&)
        {
            MyAudioManager engine (pulseLink ? std::make_unique<PulseCardLink>() : nullptr);
            PassThrough passThrough;
            auto& graph = voice != nullptr ? *voice : passThrough;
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
                // Purification runs as the program runs it (on by default):
                // the microphone's path carries the de-noiser's own delay too.
                state.SetLabel (BenchModules::describeEngine (engine).toStdString());
                if (auto* denoiser = engine.getDenoiser (0); denoiser != nullptr && engine.getMicClear())
                    state.counters["denoise_latency_ms"] = 1000.0 * denoiser->getLatencySamples() / rate;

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

// The microphone through five of Debian's plug-ins, each in a host process of
// its own or all in process: the same latency (the host processes each block
// within it).
static void latencyThroughFivePlugins (benchmark::State& state, bool isolated)
{
    juce::String error;
    BenchPlugins::Chain chain (BenchPlugins::neutralChain, isolated, rate, 441, error);
    if (! chain.isReady())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    withEngine (state, micFeed, PulseNames::micSource, false, &chain);
    state.counters["hosts"] = (double) chain.hostProcesses().size();
}

static void BM_Latency_LinkMic_FivePluginsInProcess (benchmark::State& state) { latencyThroughFivePlugins (state, false); }
static void BM_Latency_LinkMic_FivePluginsIsolated (benchmark::State& state)  { latencyThroughFivePlugins (state, true); }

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
BENCHMARK (BM_Latency_LinkMic_FivePluginsInProcess)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMic_FivePluginsIsolated)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMusic_PulseLink)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LinkMic_PulseLink)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LoopbackMusic)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Latency_LoopbackMic)->Iterations (1)->Unit (benchmark::kMillisecond);
