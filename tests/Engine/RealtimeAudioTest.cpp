// The live engine on the private sound server (scripts/test-env.sh), in both
// modes, with the project's de-noise and voice changer plug-ins, music playing
// into the card, levels and switches moving and a voice callback coming and
// going: the audio thread's own code takes no lock and allocates nothing over
// ten seconds. What the hosted plug-ins and JUCE's player do inside is counted
// apart and shown.

#include "Engine/MyASIOManager.h"
#include "Engine/MyAudioManager.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "SystemDevices/VirtualCard.h"
#include "RealtimeCounter.h"
#include "support/AudioSignals.h"
#include "support/PlainTestProcessor.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
    // The music file and the time limit of the counting loop are both three times this, 30
    // seconds, so an engine that runs slowly still gets time to reach its number of blocks.
    constexpr double seconds = 10.0;

    /** The effect graph's stand-in around a real plug-in: counts the blocks. */
    class CountingEffect : public PlainTestProcessor
    {
    public:
        // Takes ownership of the plug-in, so it lives as long as this wrapper, which must itself
        // outlast its use by the player.
        explicit CountingEffect (std::unique_ptr<juce::AudioProcessor> p) : inner (std::move (p)) {}

        const juce::String getName() const override { return "counting"; }
        // The player sets rate and block size on the wrapper alone, so they are handed to the
        // inner plug-in here before it is prepared; prepareToPlay by itself does not store them in
        // a JUCE processor.
        void prepareToPlay (double r, int b) override { inner->setRateAndBufferSizeDetails (r, b); inner->prepareToPlay (r, b); }
        void releaseResources() override { inner->releaseResources(); }
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            inner->processBlock (buffer, midi);
            // Counted after the inner plug-in returns, so the test thread reads the number of
            // finished blocks.
            blocks.fetch_add (1);
        }

        std::unique_ptr<juce::AudioProcessor> inner;
        // Written by the audio thread and polled by the test thread, hence atomic.
        std::atomic<int> blocks { 0 };
    };

    /** A voice callback that comes and goes while the engine runs. */
    struct QuietCallback : juce::AudioIODeviceCallback
    {
        // The empty bodies do no work, so whatever is counted while this callback comes and goes
        // is not its own.
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override {}
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    };

    // Returns null when the plug-in cannot be created. The error text is dropped here, so callers
    // have to check the pointer.
    std::unique_ptr<juce::AudioProcessor> loadPlugin (juce::AudioPluginFormatManager& formats, const char* file, double rate)
    {
        juce::PluginDescription description;
        description.pluginFormatName = "VST";
        description.fileOrIdentifier = file;
        juce::String error;
        return formats.createPluginInstance (description, rate, 512, error);
    }

    enum class Mode { saodev, jack };
}

class RealtimeAudio : public ::testing::TestWithParam<Mode> {};

// Builds the whole chain first, lets it run in, zeroes the counters on the running engine, and
// then moves the controls until enough blocks went by. The counts are taken before anything is
// closed, and are judged only after everything is torn down.
TEST_P (RealtimeAudio, TheAudioThreadTakesNoLockAndAllocatesNothing)
{
    PulseContext pulse { "realtime audio test" };
    ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
    const auto jack = GetParam() == Mode::jack;
    if (jack)
        ASSERT_TRUE (runCommand ({ "jack_wait", "-w", "-t", "10" }).contains ("available")) << "no JACK server";

    TempProgramFolder home;
    // One rate serves the card, the plug-ins, the music file and the engine.
    const auto rate = jack ? 48000 : 44100;   // JACK's dummy server runs at 48 kHz
    juce::String error;
    ASSERT_TRUE (VirtualCard::create (pulse, rate, error)) << error;

    std::unique_ptr<EngineDeviceManager> engine;
    if (jack)
        engine = std::make_unique<MyASIOManager>();
    else
        engine = std::make_unique<MyAudioManager>();

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto left = loadPlugin (formats, ZUV_DENOISE_PLUGIN, rate);
    auto right = loadPlugin (formats, ZUV_DENOISE_PLUGIN, rate);
    auto changer = loadPlugin (formats, ZUV_VOICE_CHANGER_PLUGIN, rate);
    ASSERT_TRUE (left != nullptr && right != nullptr && changer != nullptr);
    // Ownership moves to the engine, so the null check has to come before this.
    engine->setDenoisers (std::move (left), std::move (right));
    engine->setMicClear (true);
    // JUCE parameter values run from 0 to 1, so this is three quarters of the first parameter's
    // range. It has to be set before the pointer is moved into the wrapper below.
    changer->getParameters()[0]->setValue (0.75f);

    // Declared before the player, which keeps only a plain pointer to it: locals go in reverse
    // order, so the player is destroyed first.
    CountingEffect effect (std::move (changer));
    juce::AudioProcessorPlayer player;
    player.setProcessor (&effect);
    engine->addAudioCallback (&player);
    engine->setSampleRate (rate);
    engine->setDucking (true);
    engine->setVocalRemoval (true);
    engine->setStereoMix (true);
    engine->setEarReturn (true);

    const auto music = home.file ("music.raw");
    ASSERT_TRUE (AudioSignals::writeTones (music, { { 440.0, 0.3, 0.2 } }, 3 * seconds, rate));
    // Runs as a process of its own, so its locks and allocations do not reach the counters of this
    // executable.
    ProgramProcess musicPlayer ({ "/usr/bin/pacat", "--raw", "-d", PulseNames::musicSink, "--format=float32le",
                                  "--rate=" + juce::String (rate), "--channels=2", "--latency-msec=10",
                                  music.getFullPathName() }, juce::StringPairArray());

    juce::String opened;
    if (jack)
    {
        auto* type = engine->getAvailableDeviceTypes()[0];
        // JUCE requires a scan before the device names may be asked for.
        type->scanForDevices();
        const auto names = type->getDeviceNames();
        ASSERT_FALSE (names.isEmpty());
        opened = static_cast<MyASIOManager&> (*engine).openASIO (names[0], 2, 2);
    }
    else
    {
        opened = static_cast<MyAudioManager&> (*engine).open (2, 2);
    }
    // An empty string means the device opened; otherwise it holds the error, which the failed
    // check prints.
    ASSERT_EQ (opened, "");
    auto* device = engine->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);

    // The first blocks prepare what grows once; counting starts after them.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // Gives up after five seconds, so an engine that never calls back fails the check below
    // instead of hanging the test.
    while (effect.blocks.load() < 20 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    ASSERT_GE (effect.blocks.load(), 20) << "the engine runs no blocks";

    RealtimeCounter::reset();
    const auto first = effect.blocks.load();
    // The blocks that ten seconds take at the rate and size the device really got: at 48000 Hz and
    // 512 samples, 10 * 48000 / 512 = 937.5, cut to 937.
    const auto wanted = (int) (seconds * device->getCurrentSampleRate() / device->getCurrentBufferSizeSamples());
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (3 * seconds * 1000);
    QuietCallback quiet;
    // Ends at the wanted number of blocks or at the time limit, whichever comes first. With a
    // sleep of 20 ms a pass, ten seconds are at most about 500 steps.
    for (int step = 0; effect.blocks.load() - first < wanted && juce::Time::getMillisecondCounter() < end; ++step)
    {
        // What the window does while the engine runs.
        engine->setMusicVolume (step % 100);
        // The mic level falls from 100 to 1 while the music level climbs from 0 to 99, then both
        // jump back.
        engine->setMicVolume (100 - step % 100);
        engine->setMonitorVolume (50 + step % 50);
        // Switches between 80 and 0 at every step, so the recording level meets zero again and
        // again.
        engine->setRecordVolume (step % 2 == 0 ? 80 : 0);
        engine->setMicClearAmount ((float) (step % 25));
        // Added at steps 0, 10, 20 and removed at 5, 15, 25: present for about 100 ms, then gone
        // for as long.
        if (step % 10 == 0)
            engine->addAudioCallback (&quiet);
        else if (step % 10 == 5)
            engine->removeAudioCallback (&quiet);
        juce::Thread::sleep (20);
    }
    // Read before the engine closes, so that the cost of stopping stays out of the figures.
    const auto counts = RealtimeCounter::read();
    const auto blocks = effect.blocks.load() - first;
    // The loop may end between an add and its remove, for example after step 12, and the engine
    // must not keep a pointer to this local.
    engine->removeAudioCallback (&quiet);

    // The device stops first; only then are the player and its processor detached, and the card
    // goes last, when the engine no longer uses it.
    engine->close();
    engine->removeAudioCallback (&player);
    player.setProcessor (nullptr);
    VirtualCard::remove (pulse);

    // A run cut short by the time limit fails here, so zero counts cannot come from an engine that
    // hardly ran.
    ASSERT_GE (blocks, wanted) << "the engine fell behind";
    std::cout << (jack ? "JACK" : "SAODEV") << ": " << blocks << " blocks; engine " << counts.engineLocks << " locks, "
              << counts.engineAllocations << " allocations; hosted plug-ins and JUCE's player " << counts.hostedLocks
              << " locks (" << (double) counts.hostedLocks / blocks << " a block), " << counts.hostedAllocations
              << " allocations" << std::endl;
    // Locks inside hosted code are only recorded, while allocations there must be zero like the
    // engine's own.
    RecordProperty ("hostedLocks", (int) counts.hostedLocks);
    EXPECT_EQ (counts.engineLocks, 0u);
    EXPECT_EQ (counts.engineAllocations, 0u);
    EXPECT_EQ (counts.hostedAllocations, 0u);
}

// The lambda names the two runs Saodev and Jack in place of the indices 0 and 1.
INSTANTIATE_TEST_SUITE_P (BothModes, RealtimeAudio, ::testing::Values (Mode::saodev, Mode::jack),
                          [] (const auto& info) { return info.param == Mode::jack ? "Jack" : "Saodev"; });
