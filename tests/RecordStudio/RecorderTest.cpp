// The recorder and the take's thumbnail without a sound server: blocks go
// straight into the audio callback, as the device's thread would hand them.

#include "RecordStudio/AudioRecorder2.h"
#include "RecordStudio/TakeThumbnail.h"
#include "StudioTestSupport.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace StudioTest;

namespace
{
    /** Only what the recorder asks a device: its rate. */
    class RateOnlyDevice : public juce::AudioIODevice
    {
    public:
        // The rate given here is what the recorder learns in audioDeviceAboutToStart, and the
        // takes written later are expected to carry it.
        explicit RateOnlyDevice (double r) : juce::AudioIODevice ("rate", "test"), rate (r) {}
        juce::StringArray getOutputChannelNames() override { return {}; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return { rate }; }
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
        double getCurrentSampleRate() override { return rate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return {}; }
        // No channels are reported as active. The number of inputs reaches the recorder through
        // the callback's own argument.
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

    private:
        double rate;
    };

    /** Feeds seconds of tones (one per input channel) through the callback in 512-frame blocks. */
    void feedTones (AudioRecorder2& recorder, const std::vector<double>& frequencies, double seconds, double rate)
    {
        const int numInputs = (int) frequencies.size();
        // The buffer has at least one channel even for an empty list of tones, while the callback
        // is still told the true number of inputs.
        juce::AudioBuffer<float> block (juce::jmax (1, numInputs), 512);
        juce::AudioBuffer<float> out (2, 512);
        const auto total = (int) (seconds * rate);
        const juce::AudioIODeviceCallbackContext context {};

        // The last block is handed over whole, so the length is rounded up to full blocks. One
        // second at 44100 Hz needs 87 blocks, which is 44544 samples, and the tests below expect
        // that number.
        for (int start = 0; start < total; start += 512)
        {
            // The phase is computed from the position in the whole take, start + k, so the tone
            // runs on without a jump from block to block. Its peak is 0.5.
            for (int c = 0; c < numInputs; ++c)
                for (int k = 0; k < 512; ++k)
                    block.setSample (c, k, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequencies[(size_t) c] * (start + k) / rate)));

            // Faster than real time the feeder can outrun the writer thread: a block
            // the FIFO refused is in neither the file nor the thumbnail, so it is
            // handed again once the writer has had time.
            for (auto refused = recorder.getDroppedBlocks();; refused = recorder.getDroppedBlocks())
            {
                // A non-zero sample is planted before each call. Without it, the silence check
                // below would pass even if the recorder left the output buffer untouched.
                out.setSample (0, 0, 1.0f);
                recorder.audioDeviceIOCallbackWithContext (block.getArrayOfReadPointers(), numInputs,
                                                           out.getArrayOfWritePointers(), 2, 512, context);
                // A failing ASSERT returns from this helper only, and for that the helper has to
                // return void. The calling test carries on.
                ASSERT_EQ (out.getMagnitude (0, 512), 0.0f) << "the recorder's outputs carry silence";

                // An unchanged count means that the block was accepted. The loop reads the count
                // afresh before each attempt, so earlier refusals do not matter.
                if (recorder.getDroppedBlocks() == refused)
                    break;
                // Gives the writer thread time to empty some of the FIFO before the same block is
                // offered again.
                juce::Thread::sleep (5);
            }
        }
    }
}

TEST (TakeThumbnail, StaysInItsMemoryAndKeepsEveryPeakWhenATakeOutgrowsIt)
{
    TakeThumbnail thumbnail (8);   // eight points of 512 samples
    thumbnail.reset (2, 44100.0);

    // 100 points' worth of quiet signal with one spike in the third point.
    juce::AudioBuffer<float> block (2, 512);
    for (int p = 0; p < 100; ++p)
    {
        block.clear();
        // The quiet signal is positive on one channel and negative on the other, so that the
        // maximum and the minimum are each checked on a channel of their own.
        block.setSample (0, 7, 0.01f);
        block.setSample (1, 7, -0.01f);
        // The spike falls at sample 2 * 512 + 100 = 1124, early in the take, so it has to survive
        // every later merge.
        if (p == 2)
        {
            block.setSample (0, 100, 0.9f);
            block.setSample (1, 100, -0.8f);
        }
        thumbnail.addBlock (block.getArrayOfReadPointers(), 2, 512);
    }

    EXPECT_EQ (thumbnail.getNumSamples(), 100 * 512);
    EXPECT_NEAR (thumbnail.getTotalLength(), 100 * 512 / 44100.0, 1e-9);
    // Eight points of 4096 samples hold 32768, too few for 51200, while eight of 8192 hold 65536.
    // The points therefore double in length four times, from 512 to 8192 samples.
    EXPECT_EQ (thumbnail.getSamplesPerPoint(), 512 * 16) << "the points merged as the take grew";

    float low = 0, high = 0;
    thumbnail.getApproximateMinMax (0.0, thumbnail.getTotalLength(), 0, low, high);
    // Merged points must keep the extreme values. Averaging 0.9 with the quiet samples around it
    // would lose the spike.
    EXPECT_NEAR (high, 0.9f, 0.01f);
    thumbnail.getApproximateMinMax (0.0, thumbnail.getTotalLength(), 1, low, high);
    EXPECT_NEAR (low, -0.8f, 0.01f);

    // The end of the take holds the quiet signal only.
    const auto end = thumbnail.getTotalLength();
    // 0.3 s is 13230 samples, so the range starts at sample 37970, in the fifth point of 8192. The
    // spike lies in the first point and must not show here.
    thumbnail.getApproximateMinMax (end - 0.3, end, 0, low, high);
    EXPECT_NEAR (high, 0.01f, 0.01f);

    // A reset must also bring back the fine resolution, otherwise the next take would start with
    // the long points of this one.
    thumbnail.reset (2, 44100.0);
    EXPECT_EQ (thumbnail.getNumSamples(), 0);
    EXPECT_EQ (thumbnail.getSamplesPerPoint(), 512);
}

TEST (AudioRecorder2, WritesStereoSixteenBitFlacAndPutsAMonoInputIntoBothChannels)
{
    struct Case { const char* name; std::vector<double> inputs; double left, right; };
    const Case cases[] = {
        { "stereo", { 440.0, 660.0 }, 440.0, 660.0 },
        { "mono",   { 440.0 },        440.0, 440.0 },
    };

    TempProgramFolder home;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the recorder, which is constructed with it, so the recorder is destroyed
        // first.
        TakeThumbnail thumbnail;
        AudioRecorder2 recorder (thumbnail);
        RateOnlyDevice device (44100.0);
        // This hands the recorder its sample rate and has to come before startRecording, which
        // refuses to start without one.
        recorder.audioDeviceAboutToStart (&device);

        // Both cases use the same path, so the second take has to replace the first. The exact
        // length checked below would not hold if it were appended.
        const auto file = home.file ("wav/rec1.flac");
        ASSERT_TRUE (recorder.startRecording (file)) << recorder.getLastError();
        ASSERT_TRUE (recorder.isRecording());
        feedTones (recorder, c.inputs, 1.0, 44100.0);
        // The file is read straight afterwards, so stop must have written out everything still
        // queued and closed the file.
        recorder.stop();
        EXPECT_FALSE (recorder.isRecording());

        const auto take = readTake (file);
        EXPECT_EQ (take.formatName, "FLAC file");
        EXPECT_EQ (take.sampleRate, 44100.0);
        EXPECT_EQ (take.channels, 2);
        EXPECT_EQ (take.bitsPerSample, 16);
        // 87 blocks of 512 samples make about 1.0101 s, slightly more than the second asked for,
        // because the last block is a full one.
        EXPECT_NEAR (take.seconds(), 87 * 512 / 44100.0, 1e-6);
        EXPECT_NEAR (take.amplitude (0, c.left, 0.0, 1.0), 0.5, 0.02);
        EXPECT_NEAR (take.amplitude (1, c.right, 0.0, 1.0), 0.5, 0.02);
        // In the mono case both channels carry the same tone, so looking for leakage only makes
        // sense when the two frequencies differ.
        if (c.left != c.right)
        {
            EXPECT_LT (take.amplitude (0, c.right, 0.0, 1.0), 0.01) << "channels kept apart";
        }

        EXPECT_EQ (thumbnail.getNumSamples(), 87 * 512) << "the thumbnail follows the file";
    }
}

TEST (AudioRecorder2, RefusesToStartWithoutARateOrAFile)
{
    TempProgramFolder home;
    TakeThumbnail thumbnail;
    AudioRecorder2 recorder (thumbnail);

    // The device has not started (or reports no rate).
    EXPECT_FALSE (recorder.startRecording (home.file ("wav/rec1.flac")));
    EXPECT_FALSE (recorder.isRecording());

    RateOnlyDevice device (44100.0);
    // The rate is known from here on, so the next refusal has to come from the file.
    recorder.audioDeviceAboutToStart (&device);

    // A folder that is not empty in the way of the track file.
    const auto blocked = home.file ("wav/rec2.flac");
    // Creating "keep" turns rec2.flac into a folder with something in it, which cannot simply be
    // deleted and replaced by a file.
    ASSERT_TRUE (blocked.getChildFile ("keep").create());
    EXPECT_FALSE (recorder.startRecording (blocked));
    EXPECT_FALSE (recorder.isRecording());
    EXPECT_TRUE (recorder.getLastError().contains (blocked.getFullPathName())) << recorder.getLastError();

    // Stopping the device must make the recorder forget the rate. The path used next has nothing
    // in its way, so the refusal comes from the missing device.
    recorder.audioDeviceStopped();
    EXPECT_FALSE (recorder.startRecording (home.file ("wav/rec3.flac")));
}
