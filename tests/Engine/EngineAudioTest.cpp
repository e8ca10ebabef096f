// The engine on a private Pulse server with fake hardware (scripts/test-env.sh):
// fake_speakers (a null sink) and fake_mic (a 1 kHz sine of amplitude 0.5).
// Music is played into the card with pacat; what the user hears is recorded
// from fake_speakers' monitor and what a streaming program hears from
// zuvvad_mic, both with parec.

#include "Engine/CardLinkSelector.h"
#include "Engine/MyAudioManager.h"
#include "Engine/MyASIOManager.h"
#include "Engine/MyASIOAudioIODevice.h"
#include "Engine/VocalFilter.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "SystemDevices/VirtualCard.h"
#include "support/AudioSignals.h"
#include "support/PlainTestProcessor.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <csignal>

namespace
{
    constexpr int rate = 44100;
    constexpr double micAmplitude = 0.5;   // fake_mic
    constexpr double music = 440.0, voice = 1000.0;

    /** The effect graph's stand-in: a processor that passes the voice, scaled. */
    class GainProcessor : public PlainTestProcessor
    {
    public:
        explicit GainProcessor (float g = 1.0f) : gain (g) {}

        const juce::String getName() const override { return "gain"; }
        void prepareToPlay (double, int blockSize) override { preparedBlock = blockSize; }
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.applyGain (gain); ++blocks; }

        float gain;
        std::atomic<int> preparedBlock { 0 }, blocks { 0 };
    };

    struct ConfigHome
    {
        ConfigHome()
        {
            folder = juce::File::createTempFile ("config");
            folder.createDirectory();
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        ~ConfigHome() { folder.deleteRecursively(); }
        juce::File folder;
    };

    juce::String pulseTool (const char* name)
    {
        return "/usr/bin/" + juce::String (name);
    }
}

class EngineAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
        juce::String error;
        ASSERT_TRUE (VirtualCard::create (pulse, rate, error)) << error;

        engine.setSampleRate (rate);
        engine.setMusicVolume (50);
        engine.setNotMixVolume (100);
        engine.setMicVolume (50);
        engine.setMonitorVolume (100);
        engine.setRecordVolume (80);

        player.setProcessor (&graph);
        engine.addAudioCallback (&player);
    }

    void TearDown() override
    {
        musicPlayer.reset();
        engine.close();
        engine.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        VirtualCard::remove (pulse);
    }

    std::string openEngine()
    {
        return engine.open (2, 2).toStdString();
    }

    /** Plays the tones into a sink of the card for as long as the test needs them. */
    void playMusic (const std::vector<AudioSignals::Tone>& tones, const char* sink = PulseNames::musicSink)
    {
        const auto file = home.file ("music.raw");
        ASSERT_TRUE (AudioSignals::writeTones (file, tones, 30.0));
        musicPlayer = std::make_unique<ProgramProcess> (
            juce::StringArray { pulseTool ("pacat"), "--raw", "-d", sink, "--format=float32le", "--rate=44100",
                                "--channels=2", "--latency-msec=10", file.getFullPathName() },
            juce::StringPairArray());
    }

    /** Records seconds from a source with parec and returns the samples. */
    std::vector<float> record (const juce::String& source, double seconds)
    {
        const auto file = home.file ("recording.raw");
        file.deleteFile();
        {
            ProgramProcess parec ({ pulseTool ("parec"), "--raw", "-d", source, "--format=float32le", "--rate=44100",
                                    "--channels=2", "--latency-msec=10", file.getFullPathName() },
                                  juce::StringPairArray());
            juce::Thread::sleep ((int) (seconds * 1000));
        }
        if (auto* keep = getenv ("ZUV_KEEP_RECORDING"))
            file.copyFileTo (juce::File (keep).getNonexistentSibling());
        return AudioSignals::readRaw (file);
    }

    static double hannAmplitude (const std::vector<float>& x, int channel, double frequency, int startFrame, int numFrames)
    {
        double re = 0, im = 0;
        for (int k = 0; k < numFrames; ++k)
        {
            const auto index = (size_t) (2 * (startFrame + k) + channel);
            if (index >= x.size())
                return 0;
            const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / numFrames);
            const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * k / rate;
            re += window * x[index] * std::cos (phase);
            im += window * x[index] * std::sin (phase);
        }
        return 4.0 * std::sqrt (re * re + im * im) / numFrames;   // the window's sum is half the frames
    }

    /** The amplitude of a tone over the last second before the final 50 ms:
        the median of ten 100 ms windows, so that a scheduling hiccup on a
        busy machine does not decide a level test. On PulseAudio the engine
        plays a little faster or slower to follow the null sinks' clock (at
        most 0.5%), which moves the tone off its bin: the strongest of the
        frequencies that far around it counts, through a Hann window, so that
        off the bin another tone does not leak in. */
    static double level (const std::vector<float>& x, int channel, double frequency)
    {
        const auto frames = (int) x.size() / 2;
        const auto start = juce::jmax (0, frames - rate - rate / 20);
        std::vector<double> windows;
        for (int w = 0; w < 10; ++w)
        {
            double strongest = 0;
            for (int shift = -5; shift <= 5; ++shift)
                strongest = juce::jmax (strongest, hannAmplitude (x, channel, frequency * (1.0 + shift * 0.001),
                                                                  start + w * rate / 10, rate / 10));
            windows.push_back (strongest);
        }
        std::nth_element (windows.begin(), windows.begin() + 5, windows.end());
        return windows[5];
    }

    TempProgramFolder home;
    ConfigHome config;
    PulseContext pulse { "engine audio test" };
    MyAudioManager engine;
    GainProcessor graph;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<ProgramProcess> musicPlayer;
};

TEST_F (EngineAudio, OpensSaodevOnTheFakeHardware)
{
    ASSERT_EQ (openEngine(), "");

    auto* device = dynamic_cast<MyASIOAudioIODevice*> (engine.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "SAODEV");
    EXPECT_EQ (device->getTypeName(), "SAO");
    EXPECT_EQ (device->getCurrentSampleRate(), rate);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 441);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getPlaybackDeviceName(), "fake_speakers");
    EXPECT_EQ (device->getRecordDeviceName(), "fake_mic");
    EXPECT_TRUE (engine.getStreamer().hasDevice());

    // On PipeWire its own streams, without the Pulse server's hop; either way
    // the device switcher must know the output as the program's own.
    EXPECT_EQ (device->usesPipeWireStreams(), juce::SystemStats::getEnvironmentVariable ("ZUV_SOUND_SERVER", {}) == "pipewire");
    const auto speakers = pulse.findSink ("fake_speakers");
    ASSERT_TRUE (speakers.has_value());
    juce::StringArray intoSpeakers;
    for (int i = 0; i < 40 && intoSpeakers.isEmpty(); ++i)
    {
        for (const auto& stream : pulse.listSinkInputs())
            if (stream.device == speakers->index)
                intoSpeakers.add (stream.applicationName);
        if (intoSpeakers.isEmpty())
            juce::Thread::sleep (50);   // PipeWire lists a stream's sink once it is linked
    }
    EXPECT_EQ (intoSpeakers, juce::StringArray ("Zuvtone SAODEV"));

    // Idle null sinks can take a second or two to start moving.
    for (int i = 0; i < 100 && graph.blocks.load() < 20; ++i)
        juce::Thread::sleep (50);
    EXPECT_GE (graph.blocks.load(), 20);
    EXPECT_NEAR (engine.getMicPeakLeft(), micAmplitude * 0.5, 0.02);
}

TEST_F (EngineAudio, MusicReachesTheMonitorOutputAtTheMusicLevel)
{
    ASSERT_EQ (openEngine(), "");
    playMusic ({ { music, 0.5, 0.5 } });
    juce::Thread::sleep (2000);

    const auto heard = record ("fake_speakers.monitor", 2.0);
    EXPECT_NEAR (level (heard, 0, music), 0.5 * 0.5, 0.0125);
    EXPECT_NEAR (level (heard, 1, music), 0.5 * 0.5, 0.0125);
    EXPECT_LT (level (heard, 0, voice), 0.005);   // no ear return: the voice is not heard

    // Ear return and the monitor level.
    engine.setEarReturn (true);
    engine.setMonitorVolume (50);
    juce::Thread::sleep (300);
    const auto withVoice = record ("fake_speakers.monitor", 1.6);
    EXPECT_NEAR (level (withVoice, 0, music), 0.25 * 0.5, 0.01);
    EXPECT_NEAR (level (withVoice, 0, voice), micAmplitude * 0.5 * 0.5, 0.01);
}

TEST_F (EngineAudio, StreamingProgramsRecordVoiceAndMusicAtTheRecordingLevel)
{
    ASSERT_EQ (openEngine(), "");
    playMusic ({ { music, 0.5, 0.5 } });
    juce::Thread::sleep (2000);

    const auto voiceOnly = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (voiceOnly, 0, voice), micAmplitude * 0.5 * 0.8, 0.01);
    EXPECT_LT (level (voiceOnly, 0, music), 0.005);   // stereo mix off

    engine.setStereoMix (true);
    juce::Thread::sleep (300);
    const auto both = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (both, 0, voice), micAmplitude * 0.5 * 0.8, 0.01);
    EXPECT_NEAR (level (both, 1, voice), micAmplitude * 0.5 * 0.8, 0.01);
    EXPECT_NEAR (level (both, 0, music), 0.5 * 0.5 * 0.8, 0.01);
    EXPECT_NEAR (level (both, 1, music), 0.5 * 0.5 * 0.8, 0.01);
}

TEST_F (EngineAudio, TheCardLinkIsTheServersOwnAndItsStreamsAreKnownAsTheProgramsOwn)
{
    ASSERT_EQ (openEngine(), "");

    // On PipeWire the native link, without the Pulse server's hops.
    auto* selector = dynamic_cast<CardLinkSelector*> (&engine.getStreamer().getLink());
    ASSERT_NE (selector, nullptr);
    if (juce::SystemStats::getEnvironmentVariable ("ZUV_SOUND_SERVER", {}) == "pipewire")
        EXPECT_NE (dynamic_cast<PipeWireCardLink*> (selector->getActive()), nullptr);
    else
        EXPECT_NE (dynamic_cast<PulseCardLink*> (selector->getActive()), nullptr);

    // The device switcher moves every playback stream that is not the
    // program's own: the one playing into zuvvad_mix must show as ours.
    const auto mixSink = pulse.findSink (PulseNames::mixSink);
    ASSERT_TRUE (mixSink.has_value());
    std::vector<Pulse::StreamInfo> intoMix;
    for (int i = 0; i < 40 && intoMix.empty(); ++i)
    {
        for (const auto& stream : pulse.listSinkInputs())
            if (stream.device == mixSink->index)
                intoMix.push_back (stream);
        if (intoMix.empty())
            juce::Thread::sleep (50);   // PipeWire lists a stream's sink once it is linked
    }
    ASSERT_EQ (intoMix.size(), 1u);
    EXPECT_TRUE (intoMix[0].applicationName.startsWith (juce::String (PulseNames::applicationName) + " "))
        << intoMix[0].applicationName;
}

TEST_F (EngineAudio, ListenOnlyMusicIsHeardButNeverBroadcast)
{
    ASSERT_EQ (openEngine(), "");
    engine.setStereoMix (true);
    engine.setNotMixVolume (60);
    playMusic ({ { music, 0.5, 0.5 } }, PulseNames::listenSink);
    juce::Thread::sleep (2000);

    const auto heard = record ("fake_speakers.monitor", 1.6);
    EXPECT_NEAR (level (heard, 0, music), 0.5 * 0.6, 0.015);

    const auto broadcast = record (PulseNames::micSource, 1.6);
    EXPECT_LT (level (broadcast, 0, music), 0.005);
}

TEST_F (EngineAudio, DuckingLowersTheMusicWhileTheMicrophoneSpeaks)
{
    ASSERT_EQ (openEngine(), "");
    engine.setStereoMix (true);
    engine.setMicVolume (0);   // silent microphone first
    engine.setDucking (true);
    playMusic ({ { music, 0.5, 0.5 } });
    juce::Thread::sleep (2000);

    const auto quiet = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (quiet, 0, music), 0.5 * 0.5 * 0.8, 0.01);

    engine.setMicVolume (50);   // peak 0.25 >= 0.025: full ducking after 50 blocks
    juce::Thread::sleep (1000);
    const auto ducked = record (PulseNames::micSource, 1.6);
    EXPECT_LT (level (ducked, 0, music), 0.001);
    EXPECT_NEAR (level (ducked, 0, voice), micAmplitude * 0.5 * 0.8, 0.01);

    // The music comes back as the level history empties; on a busy machine that can take a while.
    engine.setMicVolume (0);
    double musicBack = 0.0;
    for (int attempt = 0; attempt < 6 && std::abs (musicBack - 0.5 * 0.5 * 0.8) > 0.01; ++attempt)
    {
        juce::Thread::sleep (500);
        musicBack = level (record (PulseNames::micSource, 1.6), 0, music);
    }
    EXPECT_NEAR (musicBack, 0.5 * 0.5 * 0.8, 0.01);
}

TEST_F (EngineAudio, VocalRemovalTakesOutTheCentre)
{
    ASSERT_TRUE (initVocalFilter (2));
    ASSERT_EQ (openEngine(), "");
    engine.setStereoMix (true);
    engine.setMicVolume (0);
    engine.setMusicVolume (100);
    engine.setVocalRemoval (true);

    // A centred 440 Hz "voice" and a 3 kHz instrument on the left only.
    playMusic ({ { music, 0.4, 0.4 }, { 3000.0, 0.4, 0.0 } });
    juce::Thread::sleep (2000);

    const auto removed = record (PulseNames::micSource, 1.6);
    EXPECT_LT (level (removed, 0, music), 0.002);
    EXPECT_LT (level (removed, 1, music), 0.002);
    EXPECT_NEAR (level (removed, 0, 3000.0), 0.4 * 0.8, 0.04);   // 1 dB ripple
    EXPECT_NEAR (level (removed, 1, 3000.0), level (removed, 0, 3000.0), 0.002);

    engine.setVocalRemoval (false);
    juce::Thread::sleep (300);
    const auto plain = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (plain, 0, music), 0.4 * 0.8, 0.01);
    releaseVocalFilter();
}

TEST_F (EngineAudio, PurificationRunsOncePreparedForTheDevice)
{
    engine.setDenoisers (std::make_unique<GainProcessor> (0.5f), std::make_unique<GainProcessor> (0.5f));
    EXPECT_FALSE (engine.isDenoiserReady());

    ASSERT_EQ (openEngine(), "");
    EXPECT_TRUE (engine.isDenoiserReady());
    juce::Thread::sleep (2000);

    const auto purified = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (purified, 0, voice), micAmplitude * 0.5 * 0.5 * 0.8, 0.01);

    engine.setMicClear (false);
    juce::Thread::sleep (300);
    const auto plain = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (plain, 0, voice), micAmplitude * 0.5 * 0.8, 0.01);
}

TEST_F (EngineAudio, StopsCleanlyAndTheCardCanBeRemoved)
{
    ASSERT_EQ (openEngine(), "");
    juce::Thread::sleep (500);

    engine.close();
    EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (engine.getStreamer().isThreadRunning());
    EXPECT_FALSE (engine.getStreamer().hasDevice());
    engine.close();

    // None of the engine's streams is left on the server.
    for (const auto& s : pulse.listSinkInputs())
        EXPECT_FALSE (s.applicationName.startsWith (PulseNames::applicationName)) << s.name;
    for (const auto& s : pulse.listSourceOutputs())
        EXPECT_FALSE (s.applicationName.startsWith (PulseNames::applicationName)) << s.name;

    EXPECT_EQ (VirtualCard::remove (pulse), 4);
    const auto status = VirtualCard::getStatus (pulse);
    EXPECT_FALSE (status.isComplete() || status.isPartial());

    // And it can be opened again without a card: the link then exchanges nothing.
    ASSERT_EQ (openEngine(), "");
    EXPECT_FALSE (engine.getStreamer().hasDevice());
}

TEST_F (EngineAudio, ACardAtAnotherRateFailsWithFourDashes)
{
    juce::String error;
    ASSERT_TRUE (VirtualCard::create (pulse, 48000, error)) << error;
    EXPECT_EQ (engine.open (2, 2), "----");
}

TEST_F (EngineAudio, NoServerGivesAnErrorText)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {});
    setenv ("PULSE_SERVER", "unix:/nonexistent/zuvtone/native", 1);
    const auto error = engine.open (2, 2);
    setenv ("PULSE_SERVER", previous.toRawUTF8(), 1);

    EXPECT_TRUE (error.startsWith (juce::String::fromUTF8 ("无法连接音频服务"))) << error;
    EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
}

TEST (JackEngine, OpensAgainstTheDummyServer)
{
    ASSERT_TRUE (runCommand ({ "jack_wait", "-w", "-t", "10" }).contains ("available")) << "no JACK server";

    MyASIOManager asio;
    GainProcessor graph;
    juce::AudioProcessorPlayer player;
    player.setProcessor (&graph);
    asio.addAudioCallback (&player);

    auto* type = asio.getAvailableDeviceTypes()[0];
    type->scanForDevices();
    const auto names = type->getDeviceNames();
    ASSERT_FALSE (names.isEmpty());

    asio.setSampleRate (44100);
    // The mismatch names both rates: the one to choose is JACK's or the engine's.
    const auto mismatch = asio.openASIO (names[0], 2, 2);
    EXPECT_TRUE (mismatch.startsWith (juce::String::fromUTF8 (MyASIOManager::rateMismatchText))) << mismatch;
    EXPECT_TRUE (mismatch.contains ("48000 Hz") && mismatch.contains ("44100 Hz")) << mismatch;
    asio.close();

    asio.setSampleRate (48000);
    ASSERT_EQ (asio.openASIO (names[0], 2, 2), "");
    ASSERT_NE (asio.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (asio.getCurrentAudioDevice()->getTypeName(), "JACK");
    juce::Thread::sleep (500);
    EXPECT_GT (graph.blocks.load(), 5);

    asio.close();
    EXPECT_EQ (asio.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (asio.openASIO ("no such client", 2, 2), "No such device: no such client");

    asio.close();
    asio.removeAudioCallback (&player);
    player.setProcessor (nullptr);
}

TEST_F (EngineAudio, JackModeBroadcastsTheMusicWithoutGaps)
{
    // JACK's period (512 frames at 48 kHz) is longer than the 10 ms the music
    // queue was once topped up to: every other block went without music.
    // With stereo mix on and the microphone silent, what a streaming program
    // records is the music alone. The fault silenced every other block, half
    // the windows; a stall of a busy machine's server may cost one or two
    // (the dropout bench counts those against the server's own loopback).
    ASSERT_TRUE (runCommand ({ "jack_wait", "-w", "-t", "10" }).contains ("available")) << "no JACK server";
    MyASIOManager asio;
    asio.addAudioCallback (&player);
    asio.setSampleRate (48000);
    asio.setMusicVolume (100);
    asio.setRecordVolume (100);
    asio.setMicVolume (0);
    asio.setStereoMix (true);
    auto* type = asio.getAvailableDeviceTypes()[0];
    type->scanForDevices();
    ASSERT_FALSE (type->getDeviceNames().isEmpty());

    playMusic ({ { music, 0.5, 0.5 } });
    ASSERT_EQ (asio.openASIO (type->getDeviceNames()[0], 2, 2), "");
    juce::Thread::sleep (1500);   // the card's idle sinks take a moment to start moving
    const auto broadcast = record (PulseNames::micSource, 3.0);
    asio.close();
    asio.removeAudioCallback (&player);

    const int window = rate / 100;
    int windows = 0, silent = 0;
    for (size_t start = (size_t) rate / 2 * 2; start + (size_t) window * 2 <= broadcast.size(); start += (size_t) window * 2)
    {
        double sum = 0;
        for (int k = 0; k < window; ++k)
            sum += broadcast[start + (size_t) k * 2] * broadcast[start + (size_t) k * 2];
        ++windows;
        silent += std::sqrt (sum / window) < 0.05 ? 1 : 0;   // the tone's RMS is 0.35
    }
    EXPECT_GT (windows, 200);
    EXPECT_LE (silent, windows / 50) << silent << " of " << windows << " 10 ms windows without music";
}

TEST_F (EngineAudio, TheOwnDenoiserTakesASteadyToneOutOfTheMicAsTheSettingsSay)
{
    // The project's de-noise plug-in, loaded as the engine loads it. The fake
    // microphone's steady 1 kHz tone is exactly what it learns as noise.
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto description = engine.getDenoiserDescription();
    description.fileOrIdentifier = ZUV_DENOISE_PLUGIN;
    juce::String error;
    auto left = formats.createPluginInstance (description, rate, 512, error);
    auto right = formats.createPluginInstance (description, rate, 512, error);
    ASSERT_TRUE (left != nullptr && right != nullptr) << error;
    // Made as the engine makes them, set up for 48 kHz before a device runs.
    left->prepareToPlay (48000.0, 512);
    right->prepareToPlay (48000.0, 512);
    engine.setDenoisers (std::move (left), std::move (right));

    // The settings' 0..25 reach parameters 7 (depth) and 6 (threshold) of both instances.
    engine.setMicClearAmount (25.0f);
    engine.setMicClearThreshold (0.0f);
    for (int channel : { 0, 1 })
    {
        EXPECT_FLOAT_EQ (engine.getDenoiser (channel)->getParameters()[7]->getValue(), 1.0f);
        EXPECT_FLOAT_EQ (engine.getDenoiser (channel)->getParameters()[6]->getValue(), 0.0f);
    }

    ASSERT_EQ (openEngine(), "");
    ASSERT_TRUE (engine.isDenoiserReady());
    // Set up again for the device's 44.1 kHz: two 5 ms hops at that rate.
    EXPECT_EQ (engine.getDenoiser (0)->getLatencySamples(), 442);
    EXPECT_EQ (engine.getDenoiser (1)->getLatencySamples(), 442);
    juce::Thread::sleep (2000);
    const auto unpurified = micAmplitude * 0.5 * 0.8;   // mic level 50 %, recording level 80 %

    const auto strongest = record (PulseNames::micSource, 1.6);
    EXPECT_LT (level (strongest, 0, voice), unpurified * 0.03);   // 30 dB and more below
    EXPECT_LT (level (strongest, 1, voice), unpurified * 0.03);

    engine.setMicClearAmount (12.5f);   // half depth: 20 dB
    juce::Thread::sleep (300);
    const auto half = record (PulseNames::micSource, 1.6);
    EXPECT_GT (level (half, 0, voice), unpurified * 0.05);
    EXPECT_LT (level (half, 0, voice), unpurified * 0.2);

    engine.setMicClear (false);
    juce::Thread::sleep (300);
    const auto plain = record (PulseNames::micSource, 1.6);
    EXPECT_NEAR (level (plain, 0, voice), unpurified, 0.01);
}

TEST_F (EngineAudio, TheOwnVoiceChangerAsTheEffectRaisesTheMicAnOctave)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::PluginDescription description;
    description.pluginFormatName = "VST";
    description.fileOrIdentifier = ZUV_VOICE_CHANGER_PLUGIN;
    juce::String error;
    auto changer = formats.createPluginInstance (description, rate, 512, error);
    ASSERT_NE (changer, nullptr) << error;
    changer->getParameters()[0]->setValue (1.0f);   // +12 semitones

    engine.removeAudioCallback (&player);
    player.setProcessor (changer.get());
    engine.addAudioCallback (&player);
    ASSERT_EQ (openEngine(), "");
    juce::Thread::sleep (2000);

    // The fake microphone's 1 kHz tone leaves as 2 kHz.
    const auto changed = record (PulseNames::micSource, 1.6);
    EXPECT_GT (level (changed, 0, 2.0 * voice), micAmplitude * 0.5 * 0.8 * 0.5);
    EXPECT_LT (level (changed, 0, voice), micAmplitude * 0.5 * 0.8 * 0.1);

    engine.close();
    engine.removeAudioCallback (&player);
    player.setProcessor (&graph);
    engine.addAudioCallback (&player);
}
