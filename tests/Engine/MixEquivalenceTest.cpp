// The engine's mix against ReferenceMix (the untuned mix, kept in this folder):
// the same random blocks through both must give the same output bits, the same
// broadcast bytes, the same queue fill and the same meters. Blocks vary every
// switch, level, boost and channel copy, the block size (purified or not,
// empty, larger than the scratch buffer), the channel counts and missing
// channels, the queue fill (short music, a full record queue), where the
// blocks wrap in the queues (between frames and inside one) and the sample
// values (silence, signed zeros, subnormals, loud, at the broadcast limit,
// infinities and NaNs).

#include "Engine/MyAudioManager.h"
#include "ReferenceMix.h"
#include "ScriptedCardLink.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
    // Both sides depend on this number: BlockDevice reports it as its buffer size, the reference
    // gets it as denoiserBlockSize, and only blocks of exactly this length count as purified in
    // the test.
    constexpr int deviceBlock = 256;   // what the de-noisers are prepared for

    //==============================================================================
    /** A device that runs no thread: it tells its callback it starts (so the
        engine prepares its de-noisers) and the test feeds the blocks. */
    class BlockDevice : public juce::AudioIODevice
    {
    public:
        BlockDevice() : AudioIODevice ("Block", "BlockTest") {}
        ~BlockDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override   { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override    { return { "L", "R" }; }
        juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override  { return { deviceBlock }; }
        int getDefaultBufferSize() override                  { return deviceBlock; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { opened = true; return {}; }
        void close() override                                { stop(); opened = false; }
        bool isOpen() override                               { return opened; }

        // A null callback or a second start is ignored. The callback is stored only after it has
        // been told about the device, and it is kept just so that stop can notify it; no audio
        // ever goes through it from here.
        void start (juce::AudioIODeviceCallback* cb) override
        {
            if (cb != nullptr && callback == nullptr)
            {
                cb->audioDeviceAboutToStart (this);
                callback = cb;
            }
        }

        void stop() override
        {
            // The exchange clears the pointer before the callback is told, so the repeated stops
            // that come from close and then the destructor notify it once.
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }

        bool isPlaying() override                            { return callback != nullptr; }
        juce::String getLastError() override                 { return {}; }
        int getCurrentBufferSizeSamples() override           { return deviceBlock; }
        double getCurrentSampleRate() override               { return 48000.0; }
        int getCurrentBitDepth() override                    { return 32; }
        // 3 is binary 11: channels 0 and 1 are active, matching the two names the device lists.
        // The inputs below use the same mask.
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override  { return 3; }
        int getOutputLatencyInSamples() override             { return 0; }
        int getInputLatencyInSamples() override              { return 0; }

    private:
        bool opened = false;
        juce::AudioIODeviceCallback* callback = nullptr;
    };

    class BlockDeviceType : public juce::AudioIODeviceType
    {
    public:
        BlockDeviceType() : AudioIODeviceType ("BlockTest") {}
        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override { return { "Block" }; }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override { return false; }
        juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
        {
            // The caller takes ownership of the new device. One matching name is enough, because
            // the type does not separate inputs from outputs.
            return out == "Block" || in == "Block" ? new BlockDevice() : nullptr;
        }
    };

    //==============================================================================
    /** A stateful stand-in for the de-noiser: a small filter, so that a block
        processed twice or in the wrong place shows. */
    class FilterDenoiser : public juce::AudioProcessor
    {
    public:
        FilterDenoiser() : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::mono())
                                                            .withOutput ("Out", juce::AudioChannelSet::mono())) {}

        const juce::String getName() const override { return "filter"; }
        // Clearing the state here lets the engine's instances and the reference's start from the
        // same point, although they are prepared by different callers.
        void prepareToPlay (double, int) override { state = 0.0f; }
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            auto* x = buffer.getWritePointer (0);
            for (int k = 0; k < buffer.getNumSamples(); ++k)
            {
                // The input is saved before it is overwritten in place. From a cleared state the
                // samples 1, 0 become 0.75, 0.125. As the state holds the input and not the
                // output, a NaN or an infinity spoils its own sample and the next one, not the
                // rest of the run.
                const auto in = x[k];
                x[k] = in * 0.75f + state * 0.125f;
                state = in;
            }
        }
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        float state = 0.0f;
    };

    //==============================================================================
    /** The effect graph's stand-in. Its behaviour follows its own call count,
        so two instances called alike render alike: the voice unchanged, a
        gain, values around the broadcast limit, or, where the test allows it,
        nothing at all (the voice bus keeps the last block, as with a graph
        that leaves its outputs alone). The test allows that only when the last
        block went through the mix with the same size, so that the kept bus is
        defined and not whatever memory the bus was last given. */
    struct ScriptedGraph : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            // The call is counted before any return, so an empty or kept block advances the script
            // too and the two sides stay in step. Mode 6 without permission to keep falls through
            // to the default case and passes the voice unchanged.
            const auto mode = calls++ % 7;
            if (mode == 6 && mayKeep)
                return;

            for (int c = 0; c < numOut; ++c)
            {
                if (out[c] == nullptr)
                    continue;

                // An output without a matching input, or whose input is missing, is rendered from
                // silence.
                const auto* x = c < numIn ? in[c] : nullptr;
                for (int k = 0; k < n; ++k)
                {
                    const auto v = x != nullptr ? x[k] : 0.0f;
                    switch (mode)
                    {
                        case 2:  out[c][k] = v * 1.7f - 0.01f; break;
                        case 4:  out[c][k] = nearLimit (k, c); break;
                        default: out[c][k] = v; break;
                    }
                }
            }
        }

        /** Values whose broadcast sample lands on or next to the limit at recording levels up to 200. */
        float nearLimit (int k, int c) const
        {
            // Each base is a sample that a recording level brings back to full scale: 100/150 at
            // level 150 gives 1.0 again, and 100/90 does so at level 90. Rounding decides on which
            // side of the limit the product falls, hence the neighbours tried below.
            const float bases[] = { 1.0f, 0.5f, 100.0f / 90.0f, 100.0f / 99.0f, 100.0f / 101.0f, 100.0f / 150.0f, 100.0f / 200.0f };
            // Every base serves five samples in a row, which lie 0 to 4 representable floats away
            // from it. For k = 7 the base is 0.5 and the distance two steps: channel 0 goes down,
            // since 7 + 0 is odd, and channel 1 goes up.
            auto v = bases[(size_t) (k / 5) % std::size (bases)];
            for (int i = 0; i < k % 5; ++i)
                v = std::nextafter (v, (k + c) % 2 == 0 ? 2.0f : 0.0f);
            // A third of the samples are negative, so the lower limit is reached as well. The call
            // count shifts which ones, and it has already been incremented for this block.
            return (k + calls) % 3 == 0 ? -v : v;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        int calls = 0;
        bool mayKeep = false;
    };

    //==============================================================================
    struct Settings
    {
        // RandomBlocks::settings overwrites every field, so these defaults do not reach the mix in
        // this test.
        int musicVol = 100, notMixVol = 100, micVol = 100, monitorVol = 100, recVol = 100, boost = 1, copy = 0;
        bool earReturn = false, stereoMix = false, micClear = true;
    };

    class RandomBlocks
    {
    public:
        explicit RandomBlocks (unsigned seed) : rng (seed) {}

        // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined.
        int below (int n)          { return (int) (rng() % (unsigned) n); }
        bool chance (int percent)  { return below (100) < percent; }

        // Eight draws in ten come from the list, which holds the ends, tiny levels and both
        // neighbours of 100; one is spread over 0 to 300 and one lies far outside, where integer
        // and float scaling are most likely to part.
        int level()
        {
            const int common[] = { 0, 1, 3, 7, 50, 70, 99, 100, 101, 150, 200 };
            switch (below (10))
            {
                case 0:  return below (301);
                case 1:  return below (2) == 0 ? -below (101) : 100000 + below (1000);   // out of the UI's range
                default: return common[below ((int) std::size (common))];
            }
        }

        Settings settings()
        {
            Settings s;
            s.musicVol = level(); s.notMixVol = level(); s.micVol = level();
            s.monitorVol = level(); s.recVol = level();
            s.boost = chance (50) ? 1 : 1 + below (100);
            s.copy = below (3);
            s.earReturn = chance (50); s.stereoMix = chance (50); s.micClear = chance (60);
            return s;
        }

        int blockSize()
        {
            // The thresholds are cumulative: 60% of the blocks have the de-noisers' size, 20% are
            // 1 to 700 frames long, 5% are empty, 8% have 441 frames, 4% have 1 or 3, and the last
            // 3% are the very large ones.
            const auto r = below (100);
            if (r < 60) return deviceBlock;
            if (r < 80) return 1 + below (700);
            if (r < 85) return 0;
            if (r < 93) return 441;
            if (r < 97) return below (2) == 0 ? 1 : 3;
            return 11264 + below (2) * (1 + below (900));   // the scratch limit and beyond
        }

        /** Microphone samples in one of several characters per block. */
        void fillMic (std::vector<float>& v)
        {
            // Drawn once per call, so a whole channel keeps one character while its samples vary.
            // The two channels of a block can therefore differ in kind, for example one loud and
            // one subnormal.
            const auto character = below (6);
            for (auto& x : v)
            {
                switch (character)
                {
                    case 0:  x = uniform (-1.0f, 1.0f); break;
                    case 1:  x = uniform (-40.0f, 40.0f); break;
                    // The exponent goes down to -159, while normal floats end at 2^-126 and
                    // subnormal ones at 2^-149, so some samples come out subnormal and some round
                    // to zero.
                    case 2:  x = std::ldexp (uniform (-1.0f, 1.0f), -below (160)); break;   // down to subnormal
                    case 3:  x = special(); break;
                    case 4:  x = chance (30) ? (chance (50) ? 0.0f : -0.0f) : uniform (-0.01f, 0.01f); break;
                    default: x = std::ldexp (uniform (-1.0f, 1.0f), 4 - below (40)); break;
                }
            }
        }

        /** Card samples: the whole 32-bit range with its ends and zero, and
            values whose level 1, 3, 7, 99 or 101 lands next to a float
            rounding boundary (see MixKernelsTest). */
        void fillCard (std::vector<juce::int32>& v)
        {
            const juce::int32 ends[] = { std::numeric_limits<juce::int32>::min(), std::numeric_limits<juce::int32>::max(),
                                         0, 1, -1, std::numeric_limits<juce::int32>::min() + 1 };
            const juce::int32 hard[] = { 2147483499, -2147483499, 715827833, -1431655666, 2147483399, 1533917085,
                                         -1533917085, 1236430157, -1236430157, 1679715421, -1764763817 };
            // Both traits hold for the whole call. In a block with hard values about one sample in
            // a hundred is one; of the others about three in a hundred are ends, and the rest are
            // small, from -1000 to 1000, or span all 32 bits.
            const auto quiet = chance (20);
            const auto withHard = chance (30);
            for (auto& x : v)
            {
                if (withHard && chance (1))
                    x = hard[below ((int) std::size (hard))];
                else if (chance (3))
                    x = ends[below ((int) std::size (ends))];
                else
                    x = quiet ? (juce::int32) (rng() % 2001) - 1000 : (juce::int32) rng();
            }
        }

        float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); }

    private:
        float special()
        {
            // The list has the floats next to 1 and -1, both zeros, subnormals, and values so
            // large that a level above 100 overflows them: 3.0e38 times 1.5 is beyond the largest
            // float.
            const float values[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.99999994f, -1.0000001f, 1.0e-40f, -1.0e-45f,
                                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::min(), 3.0e38f, 1.5f, -1.5f };
            return chance (50) ? values[below ((int) std::size (values))] : uniform (-2.0f, 2.0f);
        }

        // All choices come from this one generator, so the order of the draws is part of the test
        // case: adding or removing a draw changes every block after it.
        std::mt19937 rng;
    };

    // Every setting must be given to both sides. One that reached only the engine would show up as
    // a difference in the mix. Values outside the usual range are passed on as drawn, so what each
    // side makes of them is compared too.
    void apply (const Settings& s, EngineDeviceManager& e, ReferenceMix& r)
    {
        e.setMusicVolume (s.musicVol);    r.musicVol = s.musicVol;
        e.setNotMixVolume (s.notMixVol);  r.notMixVol = s.notMixVol;
        e.setMicVolume (s.micVol);        r.micVol = s.micVol;
        e.setMonitorVolume (s.monitorVol); r.monitorVol = s.monitorVol;
        e.setRecordVolume (s.recVol);     r.recVol = s.recVol;
        e.setMicBoost (s.boost);          r.micBoost = s.boost;
        e.setMicChannelCopy (s.copy);     r.micChannelCopy = s.copy;
        e.setEarReturn (s.earReturn);     r.earReturn = s.earReturn;
        e.setStereoMix (s.stereoMix);     r.stereoMix = s.stereoMix;
        e.setMicClear (s.micClear);       r.micClear = s.micClear;
    }

    std::vector<juce::uint8> drain (ByteQueue& q)
    {
        // The size is taken first, so exactly what is queued gets removed. An empty vector may
        // have a null data pointer, so an empty queue is not read at all.
        std::vector<juce::uint8> bytes (q.size());
        if (! bytes.empty())
            q.read (bytes.data(), bytes.size());
        return bytes;
    }

    /** Moves the front of two empty queues to the same byte, near the end of
        their buffers (any byte, inside a frame too), so that the next blocks wrap. */
    void moveFront (ByteQueue& a, ByteQueue& b, size_t to)
    {
        const std::vector<juce::uint8> bytes (to);
        for (auto* q : { &a, &b })
        {
            // The buffer is as large as the queue, so it can take any leftovers and then the bytes
            // just written; to must not exceed the capacity. The content is irrelevant, as it is
            // read out again at once.
            std::vector<juce::uint8> out (q->capacity());
            q->read (out.data(), q->size());
            q->write (bytes.data(), bytes.size());
            q->read (out.data(), bytes.size());
        }
    }

    // Comparing the bits tells 0.0 from -0.0 and lets two identical NaNs match, neither of which
    // == does.
    juce::uint64 bitsOf (double d) { juce::uint64 b; std::memcpy (&b, &d, sizeof b); return b; }

    /** The first differing sample of two channels, or -1. */
    int firstDifference (const float* a, const float* b, int n)
    {
        for (int k = 0; k < n; ++k)
            if (std::memcmp (a + k, b + k, sizeof (float)) != 0)
                return k;
        return -1;
    }
}

TEST (MixEquivalence, RandomBlocksMatchTheReferenceBitForBit)
{
    constexpr unsigned seed = 20240611;
    constexpr int blocks = 4000;
    SCOPED_TRACE ("seed " + std::to_string (seed));
    RandomBlocks random (seed);

    FilterDenoiser* engineDenoisers[2] {};
    MyAudioManager engine (std::make_unique<ScriptedCardLink>());
    {
        auto a = std::make_unique<FilterDenoiser>(), b = std::make_unique<FilterDenoiser>();
        engineDenoisers[0] = a.get();
        engineDenoisers[1] = b.get();
        engine.setDenoisers (std::move (a), std::move (b));
    }
    engine.addAudioDeviceType (std::make_unique<BlockDeviceType>());
    engine.setCurrentAudioDeviceType ("BlockTest", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = setup.inputDeviceName = "Block";
    setup.sampleRate = 48000.0;
    setup.bufferSize = deviceBlock;
    ASSERT_TRUE (engine.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_TRUE (engine.isDenoiserReady());
    // The reference changes its levels at block starts; the glide between
    // levels has tests of its own (Mix.LevelChangesGlide).
    engine.setGainRampSamples (0);
    ASSERT_NE (engineDenoisers[0], nullptr);

    ReferenceMix reference;
    FilterDenoiser referenceDenoisers[2];
    for (auto& d : referenceDenoisers)
        d.prepareToPlay (48000.0, deviceBlock);
    reference.denoiserA = &referenceDenoisers[0];
    reference.denoiserB = &referenceDenoisers[1];
    reference.denoiserReady = true;
    reference.denoiserBlockSize = deviceBlock;

    ScriptedGraph engineGraphs[2], referenceGraphs[2];
    int graphs = 0;
    auto setGraphs = [&] (int count)
    {
        for (int i = graphs; --i >= 0;)
            engine.removeAudioCallback (&engineGraphs[i]);
        reference.voiceCallbacks.clear();
        for (int i = 0; i < count; ++i)
        {
            engine.addAudioCallback (&engineGraphs[i]);
            reference.voiceCallbacks.add (&referenceGraphs[i]);
        }
        graphs = count;
    };
    setGraphs (1);

    auto& engineQueues = engine.getStreamer();
    auto& referenceQueues = reference.getStreamer();
    int purified = 0, limited = 0, shortMusic = 0, dropped = 0;
    int lastMixedSize = -1;   // the size of the last block the graph rendered through the mix

    for (int block = 0; block < blocks; ++block)
    {
        SCOPED_TRACE ("block " + std::to_string (block));

        if (block == 0 || random.chance (15))
            apply (random.settings(), engine, reference);
        if (random.chance (2))
        {
            setGraphs (random.chance (70) ? 1 : random.below (3));
            lastMixedSize = -1;
        }

        const auto n = random.blockSize();
        const auto stereo = random.chance (92);
        const auto numIn = stereo ? 2 : random.below (4), numOut = stereo ? 2 : random.below (4);
        engineGraphs[0].mayKeep = referenceGraphs[0].mayKeep = stereo && n == lastMixedSize;
        lastMixedSize = stereo && graphs > 0 ? n : -1;

        // Inputs, and outputs holding the same leftovers for both.
        std::vector<std::vector<float>> in ((size_t) numIn, std::vector<float> ((size_t) n));
        for (auto& channel : in)
            random.fillMic (channel);
        std::vector<const float*> inputs;
        for (auto& channel : in)
            inputs.push_back (random.chance (4) ? nullptr : channel.data());

        std::vector<std::vector<float>> engineOut ((size_t) numOut, std::vector<float> ((size_t) n));
        for (auto& channel : engineOut)
            random.fillMic (channel);
        auto referenceOut = engineOut;
        std::vector<float*> engineOutputs, referenceOutputs;
        for (size_t c = 0; c < engineOut.size(); ++c)
        {
            const auto missing = random.chance (4);
            engineOutputs.push_back (missing ? nullptr : engineOut[c].data());
            referenceOutputs.push_back (missing ? nullptr : referenceOut[c].data());
        }

        // The queues: mostly one block each, sometimes short, empty or ahead.
        auto feed = [&] (ByteQueue& a, ByteQueue& b)
        {
            const auto r = random.below (100);
            const auto frames = r < 75 ? n : r < 85 ? juce::jmax (0, n - 1 - random.below (3)) : r < 90 ? 0 : 2 * n;
            std::vector<juce::int32> card ((size_t) frames * 2);
            random.fillCard (card);
            a.write (card.data(), card.size() * 4);
            b.write (card.data(), card.size() * 4);
            return frames < n;
        };
        shortMusic += feed (engineQueues.getMusicQueue(), referenceQueues.getMusicQueue()) ? 1 : 0;
        feed (engineQueues.getNotMixQueue(), referenceQueues.getNotMixQueue());

        if (random.chance (4))   // a card that stopped consuming
        {
            const std::vector<juce::uint8> filler ((size_t) VAD::queueCapacity - 8 * (size_t) random.below (400), 0x5a);
            engineQueues.getRecordQueue().write (filler.data(), filler.size());
            referenceQueues.getRecordQueue().write (filler.data(), filler.size());
        }

        const auto recordBefore = engineQueues.getRecordQueue().size();
        engine.audioDeviceIOCallback (inputs.data(), numIn, engineOutputs.data(), numOut, n);
        reference.process (inputs.data(), numIn, referenceOutputs.data(), numOut, n);

        for (size_t c = 0; c < engineOut.size(); ++c)
        {
            const auto at = firstDifference (engineOut[c].data(), referenceOut[c].data(), n);
            ASSERT_EQ (at, -1) << "output " << c << " of " << numIn << " in / " << numOut << " out, n " << n
                               << ": " << engineOut[c][(size_t) juce::jmax (0, at)] << " != " << referenceOut[c][(size_t) juce::jmax (0, at)];
        }

        const auto engineRecord = drain (engineQueues.getRecordQueue());
        const auto referenceRecord = drain (referenceQueues.getRecordQueue());
        ASSERT_EQ (engineRecord.size(), referenceRecord.size());
        ASSERT_TRUE (engineRecord == referenceRecord) << "broadcast bytes, n " << n;
        dropped += stereo && n > 0 && n * 8 <= EngineDeviceManager::scratchBytes && engineRecord.size() == recordBefore ? 1 : 0;

        for (size_t i = 0; i + 4 <= engineRecord.size(); i += 4)
        {
            juce::int32 v;
            std::memcpy (&v, engineRecord.data() + i, 4);
            limited += (v == 2147483646 || v == -2147483646) ? 1 : 0;
        }

        ASSERT_EQ (engineQueues.getMusicQueue().size(), referenceQueues.getMusicQueue().size());
        ASSERT_EQ (engineQueues.getNotMixQueue().size(), referenceQueues.getNotMixQueue().size());
        if (random.chance (10))   // sometimes start from empty queues
        {
            ASSERT_TRUE (drain (engineQueues.getMusicQueue()) == drain (referenceQueues.getMusicQueue()));
            ASSERT_TRUE (drain (engineQueues.getNotMixQueue()) == drain (referenceQueues.getNotMixQueue()));

            const auto nearEnd = [&] { return (size_t) (VAD::queueCapacity - 1 - random.below (4 * 8 * 1024)); };
            moveFront (engineQueues.getMusicQueue(), referenceQueues.getMusicQueue(), nearEnd());
            moveFront (engineQueues.getNotMixQueue(), referenceQueues.getNotMixQueue(), nearEnd());
            moveFront (engineQueues.getRecordQueue(), referenceQueues.getRecordQueue(), nearEnd());
        }

        ASSERT_EQ (bitsOf (engine.getMicPeakLeft()), bitsOf (reference.micPeakLeft));
        ASSERT_EQ (bitsOf (engine.getMicPeakRight()), bitsOf (reference.micPeakRight));

        purified += stereo && n == deviceBlock && engine.getMicClear() ? 1 : 0;
    }

    setGraphs (0);

    // The random walk reached the cases it is there for.
    EXPECT_GT (purified, 100);
    EXPECT_GT (limited, 100);
    EXPECT_GT (shortMusic, 100);
    EXPECT_GT (dropped, 20);
}
