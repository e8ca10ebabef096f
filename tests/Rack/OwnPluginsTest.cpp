// The program's own de-noise and voice-changer plug-ins, loaded by the real
// VST 2 host from their built files, fed speech over steady noise and tones.

#include "RackTestHelpers.h"
#include "Rack/OutsideProcessors.h"
#include "support/SpeechSignals.h"
#include "../../Plugins/Common/ChineseLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    juce::File denoisePlugin()      { return juce::File (ZUV_DENOISE_PLUGIN); }
    juce::File voiceChangerPlugin() { return juce::File (ZUV_VOICE_CHANGER_PLUGIN); }

    // Loads a plug-in file through the host's format manager. The check in here does not end the
    // test, so callers assert the pointer themselves before using it.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& file, double rate = 48000.0, int block = 512)
    {
        // One manager serves every call, and the formats are added only the first time.
        static juce::AudioPluginFormatManager formats;
        if (formats.getNumFormats() == 0)
            formats.addDefaultFormats();
        juce::String error;
        auto instance = formats.createPluginInstance (vstDescription (file.getFullPathName()), rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The value is on the parameter's 0 to 1 scale, not in its own unit.
    void setParameter (juce::AudioPluginInstance& plugin, int index, float value)
    {
        plugin.getParameters()[index]->setValue (value);
    }

    // The plug-ins take two channels, so the mono signal is copied to both.
    juce::AudioBuffer<float> stereoOf (const juce::AudioBuffer<float>& mono)
    {
        juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
        stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
        return stereo;
    }

    /** The input through the plug-in in blocks of blockSize (the last one
        shorter), as a host plays it. */
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                     double rate, int blockSize)
    {
        // Prepares the plug-in for this rate and block size first; callers read the latency after
        // rendering, when it is settled for both.
        plugin.prepareToPlay (rate, blockSize);
        // Works on a copy that is changed in place. The output is as long as the input and is not
        // moved back by the latency, so it starts late and the end of the signal is cut off by as
        // much.
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            // This buffer only points into the output, so the plug-in writes its result straight
            // there. With 48000 samples and blocks of 512 there are 93 full blocks and a last one
            // of 384.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                            juce::jmin (blockSize, output.getNumSamples() - start));
            plugin.processBlock (block, midi);
        }
        return output;
    }

    /** A voiced tone: 220 Hz with falling harmonics, like a held vowel. */
    juce::AudioBuffer<float> voicedTone (double seconds, double rate, double frequency = 220.0)
    {
        juce::AudioBuffer<float> tone (1, (int) (seconds * rate));
        for (int i = 0; i < tone.getNumSamples(); ++i)
        {
            double v = 0.0;
            // Eight harmonics, each at 1/h of the first one's level; for 220 Hz the highest is
            // 1760 Hz.
            for (int h = 1; h <= 8; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * frequency * h * i / rate) / h;
            // The eight levels add up to about 2.72 at most, so a factor of 0.15 keeps the peaks
            // below 0.41 and clear of clipping.
            tone.setSample (0, i, (float) (0.15 * v));
        }
        return tone;
    }
}

//==============================================================================
TEST (OwnDenoise, CleansSpeechOverSteadyNoiseAndKeepsTheVoice)
{
    constexpr double rate = 48000.0;
    const auto clean = SpeechSignals::speech (rate);
    // The speech comes back empty if it could not be made, and nothing below would mean anything
    // without it.
    ASSERT_GT (clean.getNumSamples(), 0) << "espeak-ng is needed (scripts/deps.sh)";

    for (auto kind : { SpeechSignals::Noise::white, SpeechSignals::Noise::fan })
    {
        SCOPED_TRACE (kind == SpeechSignals::Noise::white ? "white noise" : "fan");
        const auto noisy = SpeechSignals::mix (clean, SpeechSignals::noise (kind, clean.getNumSamples(), rate));

        // Strongest: the noise in the pauses drops by 12 dB or more, the voice stays.
        auto plugin = load (denoisePlugin());
        ASSERT_NE (plugin, nullptr);
        // Parameter 6 is the threshold and 7 the strength; both at 1 is the strongest setting.
        setParameter (*plugin, 6, 1.0f);
        setParameter (*plugin, 7, 1.0f);
        const auto cleaned = render (*plugin, stereoOf (noisy), rate, 512);
        const auto latency = plugin->getLatencySamples();
        EXPECT_EQ (latency, 480);   // 10 ms

        // The cleaned signal lags behind the other two, so the latency is passed along to line
        // them up.
        const auto figures = SpeechSignals::measure (clean, noisy, cleaned, latency, rate);
        // A drop of 12 dB leaves about a quarter of the amplitude.
        EXPECT_GE (figures.pauseReductionDb, 12.0);
        EXPECT_LE (std::abs (figures.speechChangeDb), 2.0);

        // A mono voice on both channels comes out the same on both.
        EXPECT_EQ (cleaned.getNumSamples(), noisy.getNumSamples());
        // Compares the bytes, so even the smallest rounding difference between the channels fails.
        EXPECT_EQ (0, std::memcmp (cleaned.getReadPointer (0), cleaned.getReadPointer (1),
                                   sizeof (float) * (size_t) cleaned.getNumSamples()));

        // Gentlest: close to the input, late by the reported latency.
        setParameter (*plugin, 6, 0.0f);
        setParameter (*plugin, 7, 0.0f);
        // The same instance is used for a second run, so what the first one left in it is to be
        // cleared before.
        plugin->reset();
        const auto gentle = render (*plugin, stereoOf (noisy), rate, 512);
        // The delay is measured from the signals themselves, searching up to 2000 samples, and
        // must be exactly what the plug-in reports.
        EXPECT_EQ (SpeechSignals::findDelay (noisy, gentle, 2000), latency);
        // At -25 dB the difference is less than about 6 % of the input's amplitude.
        EXPECT_LT (SpeechSignals::residualDb (noisy, gentle, latency), -25.0);
    }
}

TEST (OwnDenoise, WorksAtEachRateAndBlockSizeWithTheLatencyItReports)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // The tone lasts one second, so the noise has as many samples as the rate.
        const auto input = SpeechSignals::mix (voicedTone (1.0, rate),
                                               SpeechSignals::noise (SpeechSignals::Noise::white, (int) rate, rate));
        // From single samples to blocks longer than several of the 5 ms frames, so a block seldom
        // ends where a frame does.
        for (int blockSize : { 1, 441, 512, 4096 })
        {
            SCOPED_TRACE ("rate " + std::to_string ((int) rate) + ", block " + std::to_string (blockSize));
            auto plugin = load (denoisePlugin(), rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            setParameter (*plugin, 6, 0.0f);
            setParameter (*plugin, 7, 0.0f);

            const auto output = render (*plugin, stereoOf (input), rate, blockSize);
            const auto latency = plugin->getLatencySamples();
            // Frames are whole samples, but 5 ms at 44100 Hz is 220.5. Two frames of 220 or 221
            // give 440 or 442 instead of 441, which the tolerance of 2 allows.
            EXPECT_NEAR (latency, rate / 100.0, 2.0);   // two 5 ms frames
            EXPECT_EQ (SpeechSignals::findDelay (input, output, 2 * latency), latency);
            EXPECT_LT (SpeechSignals::residualDb (input, output, latency), -25.0);
        }
    }
}

TEST (OwnDenoise, ParametersSixAndSevenAreThresholdAndStrengthAndTheStateTravels)
{
    auto plugin = load (denoisePlugin());
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    // The checks below go up to index 7, so there must be at least eight parameters.
    ASSERT_GE (parameters.size(), 8);
    EXPECT_EQ (parameters[6]->getName (32), juce::String::fromUTF8 ("阈值"));
    EXPECT_EQ (parameters[7]->getName (32), juce::String::fromUTF8 ("强度"));
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // Two different values, so that a state which swapped them would be noticed.
    setParameter (*plugin, 6, 0.36f);
    setParameter (*plugin, 7, 0.72f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // A second instance has never seen the values, so they can only come from the state.
    auto restored = load (denoisePlugin());
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (restored->getParameters()[6]->getValue(), 0.36f, 1.0e-6f);
    EXPECT_NEAR (restored->getParameters()[7]->getValue(), 0.72f, 1.0e-6f);

    // Another plug-in's state or a cut-off one changes nothing.
    const char foreign[] = "ZTP1 not ours at all, nothing to read";
    restored->setStateInformation (foreign, (int) sizeof (foreign));
    // The state is whole except for its last three bytes. Both bad states must be refused
    // entirely, leaving the values restored before.
    restored->setStateInformation (state.getData(), (int) state.getSize() - 3);
    EXPECT_NEAR (restored->getParameters()[6]->getValue(), 0.36f, 1.0e-6f);
    EXPECT_NEAR (restored->getParameters()[7]->getValue(), 0.72f, 1.0e-6f);
}

//==============================================================================
TEST (OwnVoiceChanger, AnOctaveUpTurns220HzInto440HzAtEveryBlockSize)
{
    constexpr double rate = 48000.0;
    const auto tone = voicedTone (1.5, rate);
    // Below zero means that no latency has been noted yet; the first block size sets it.
    int firstLatency = -1;

    for (int blockSize : { 1, 64, 441, 512, 4096 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        auto plugin = load (voiceChangerPlugin(), rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        // The scale runs from -12 to +12 semitones, so 1.0 is an octave up and doubles 220 Hz to
        // 440 Hz.
        setParameter (*plugin, 0, 1.0f);   // +12 semitones

        const auto output = render (*plugin, stereoOf (tone), rate, blockSize);
        ASSERT_EQ (output.getNumSamples(), tone.getNumSamples());
        // Measures the last half second only, 24000 of 72000 samples, so the latency and the start
        // of the tone do not count.
        const auto last = (int) (0.5 * rate);
        // Five hertz at 440 is about a fifth of a semitone.
        EXPECT_NEAR (SpeechSignals::pitch (output.getReadPointer (0, output.getNumSamples() - last), last, rate), 440.0, 5.0);
        EXPECT_NEAR (SpeechSignals::pitch (output.getReadPointer (1, output.getNumSamples() - last), last, rate), 440.0, 5.0);

        // The same latency whatever the block size.
        if (firstLatency < 0)
            firstLatency = plugin->getLatencySamples();
        EXPECT_EQ (plugin->getLatencySamples(), firstLatency);
    }

    EXPECT_GT (firstLatency, 0);
    // At 48 kHz the limit is 2880 samples, or 60 ms.
    EXPECT_LE (firstLatency, (int) (0.06 * rate));
}

TEST (OwnVoiceChanger, UnshiftedAtFullMixIsTheInputLateByTheReportedLatency)
{
    constexpr double rate = 48000.0;
    const auto clean = SpeechSignals::speech (rate);
    ASSERT_GT (clean.getNumSamples(), 0) << "espeak-ng is needed (scripts/deps.sh)";

    for (int blockSize : { 441, 512 })
    {
        auto plugin = load (voiceChangerPlugin(), rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        // No parameter is set in this test: it relies on the plug-in starting unshifted and with
        // the mix at its maximum, and checks the mix here.
        ASSERT_FLOAT_EQ (plugin->getParameters()[2]->getValue(), 1.0f);   // mix: all changed voice

        const auto output = render (*plugin, stereoOf (clean), rate, blockSize);
        const auto latency = plugin->getLatencySamples();
        EXPECT_EQ (SpeechSignals::findDelay (clean, output, 2 * latency), latency);
        // What differs from the input must stay below a tenth of its amplitude.
        EXPECT_LT (SpeechSignals::residualDb (clean, output, latency), -20.0);
    }
}

TEST (OwnVoiceChanger, ProgramsSetTheParametersAndTheStateTravels)
{
    auto plugin = load (voiceChangerPlugin());
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;
    // Programs are looked up by name, so their order may change without breaking the test.
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    for (auto* name : { "男变女", "女变男", "童声", "机器人" })
        EXPECT_TRUE (names.contains (juce::String::fromUTF8 (name))) << name;

    // Turns the 0 to 1 value back into semitones: 0.5 is 0 and 0.75 is +6. Only the direction of
    // the shift is checked, not its size.
    const auto pitchOf = [] (juce::AudioPluginInstance& p) { return -12.0f + 24.0f * p.getParameters()[0]->getValue(); };
    plugin->setCurrentProgram (names.indexOf (juce::String::fromUTF8 ("男变女")));
    EXPECT_GT (pitchOf (*plugin), 0.0f);
    plugin->setCurrentProgram (names.indexOf (juce::String::fromUTF8 ("女变男")));
    EXPECT_LT (pitchOf (*plugin), 0.0f);
    plugin->setCurrentProgram (names.indexOf (juce::String::fromUTF8 ("机器人")));
    EXPECT_GT (plugin->getParameters()[3]->getValue(), 0.5f);

    // The same scale as for the pitch: -12 + 24 * 0.75 = 6. It is changed after the program was
    // chosen, so the state has to carry the parameter values as well as the program number.
    setParameter (*plugin, 1, 0.75f);   // formant +6
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto restored = load (voiceChangerPlugin());
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), plugin->getParameters()[i]->getValue(), 1.0e-6f) << i;
    EXPECT_EQ (restored->getCurrentProgram(), plugin->getCurrentProgram());
}

TEST (OwnPluginLook, EveryTextOfTheEditorsIsDrawnInTheChineseFace)
{
    ZuvPlugin::ChineseLookAndFeel look;
    juce::Label plain;
    // The font of an untouched label gives the face that all the other texts are compared with.
    const auto face = look.getLabelFont (plain).getTypefacePtr();
    ASSERT_NE (face, nullptr);
    // Without a Chinese font on the system the look falls back to some other face, and the
    // comparison would say nothing.
    if (! face->getName().containsIgnoreCase ("WenQuanYi") && ! face->getName().containsIgnoreCase ("Noto"))
        GTEST_SKIP() << "no CJK font installed (fonts-wqy-microhei)";

    juce::TextButton button;
    juce::ComboBox box;
    struct Case { const char* what; juce::Font font; };
    // Sends a font through a label, as the editors' texts go, and returns the one the look would
    // draw with.
    const auto labelFont = [&] (juce::Font f) { juce::Label l; l.setFont (f); return look.getLabelFont (l); };
    const Case cases[] = {
        { "bold title",  labelFont (juce::Font (20.0f, juce::Font::bold)) },
        { "italic",      labelFont (juce::Font (14.0f, juce::Font::italic)) },
        { "underlined",  labelFont (juce::Font (14.0f, juce::Font::underlined)) },
        { "button",      look.getTextButtonFont (button, 24) },
        { "combo box",   look.getComboBoxFont (box) },
        { "popup menu",  look.getPopupMenuFont() },
    };
    // Compares the typeface objects themselves, so a bold or italic text that was given a
    // different face fails.
    for (auto& c : cases)
        EXPECT_EQ (c.font.getTypefacePtr(), face) << c.what;

    // Only the face may be replaced: the size and the underline that were asked for must be kept.
    EXPECT_EQ (labelFont (juce::Font (20.0f, juce::Font::bold)).getHeight(), 20.0f);
    EXPECT_TRUE (labelFont (juce::Font (14.0f, juce::Font::underlined)).isUnderlined());
}
