// The device switcher against real Pulse servers: the test environment's
// (fake speakers and microphone) and, where a test needs other hardware,
// private servers of its own. Streams are real programs (paplay).

#include "SystemDevices/DeviceSwitcher.h"
#include "SystemDevices/DriverSettings.h"
#include "SystemDevices/RestoreDevicesFile.h"
#include "SystemDevices/VirtualCard.h"
#include "Engine/MyAudioManager.h"
#include "Engine/MyASIOManager.h"
#include "App/AppSettings.h"
#include "App/ServiceConfig.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "support/AudioSignals.h"
#include "support/ProgramProcess.h"
#include "support/PulseTestServer.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>

namespace
{
    using Box = DeviceSwitcher::Box;

    const juce::String speakers = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers");
    const juce::String mic = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_MIC", "fake_mic");
    const juce::String music (PulseNames::musicSink), cardMic (PulseNames::micSource);

    // A USB headset and a PCI card as the server shows them.
    const juce::String usbSinkArguments = "sink_name=fake_usb sink_properties='device.description=\"USB Headset\" "
                                          "device.bus=usb device.vendor.id=0d8c device.product.id=0014'";
    const juce::String pciSinkArguments = "sink_name=fake_pci sink_properties='device.description=\"PCI Card\" "
                                          "device.bus_path=pci-0000:00:1f.3'";

    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (20);
        }
        return true;
    }

    struct Shown
    {
        Box box;
        juce::String text;
    };

    class ScopedConfigHome
    {
    public:
        explicit ScopedConfigHome (const juce::File& folder)
        {
            if (const auto* old = std::getenv ("XDG_CONFIG_HOME"))
                previous = old;
            ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedConfigHome()
        {
            if (previous.isEmpty())
                ::unsetenv ("XDG_CONFIG_HOME");
            else
                ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        }

    private:
        juce::String previous;
    };

    /** What one server looks like to a user: defaults, card, where each program plays. */
    struct Observer
    {
        PulseContext pulse { "zuv-test observer" };

        juce::String defaultSink()   { auto i = pulse.getServerInfo(); return i ? i->defaultSink : juce::String(); }

        /** Makes the sink the default and waits until the server shows it:
            PipeWire acknowledges a new default before it applies it, and a
            check made in between saw the old one. */
        bool makeDefaultSink (const juce::String& name)
        {
            if (! subscribed)
                subscribed = pulse.subscribeToChanges();
            if (! pulse.setDefaultSink (name))
                return false;

            const auto end = juce::Time::getMillisecondCounter() + 5000;
            for (;;)
            {
                const auto changes = pulse.getChangeCount();
                if (defaultSink() == name)
                    return true;
                const auto now = juce::Time::getMillisecondCounter();
                if (now >= end)
                    return false;
                pulse.waitUntil ([this, changes] { return pulse.getChangeCount() != changes; }, (int) (end - now));
            }
        }
        bool subscribed = false;
        juce::String defaultSource() { auto i = pulse.getServerInfo(); return i ? i->defaultSource : juce::String(); }
        bool hasCard()               { return ! VirtualCard::getStatus (pulse).modules.isEmpty(); }

        juce::String sinkOf (const juce::String& client)
        {
            const auto sinks = pulse.listSinks();
            for (const auto& stream : pulse.listSinkInputs())
                if (stream.applicationName == client)
                    for (const auto& sink : sinks)
                        if (sink.index == stream.device)
                            return sink.name;
            return {};
        }

        /** Whether a client whose name starts with the prefix plays on the sink. */
        bool playsOn (const juce::String& clientPrefix, const juce::String& sinkName)
        {
            const auto sinks = pulse.listSinks();
            for (const auto& stream : pulse.listSinkInputs())
                if (stream.applicationName.startsWith (clientPrefix))
                    for (const auto& sink : sinks)
                        if (sink.index == stream.device && sink.name == sinkName)
                            return true;
            return false;
        }
    };

    class SwitcherAudioTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.pulse.connect()) << "run under scripts/test-env.sh: " << server.pulse.getLastError();
            switcher.showMessage = [this] (Box box, const juce::String& text) { shown.push_back ({ box, text }); };
        }

        void TearDown() override
        {
            VirtualCard::remove (server.pulse);
            for (auto index : loaded)
                server.pulse.unloadModule (index);
            server.pulse.setDefaultSink (speakers);
            server.pulse.setDefaultSource (mic);
        }

        void load (const juce::String& module, const juce::String& arguments)
        {
            const auto index = server.pulse.loadModule (module, arguments);
            ASSERT_TRUE (index.has_value()) << server.pulse.getLastError();
            loaded.add (*index);
        }

        void expectNothingSwitched (juce::String expectedSink = speakers)
        {
            EXPECT_FALSE (switcher.isSwitched());
            EXPECT_FALSE (server.hasCard());
            EXPECT_EQ (server.defaultSink(), expectedSink);
            EXPECT_EQ (server.defaultSource(), mic);
        }

        TempProgramFolder folder;
        ScopedConfigHome configHome { folder.file ("config") };
        Observer server;
        DeviceSwitcher switcher;
        std::vector<Shown> shown;
        juce::Array<juce::uint32> loaded;
    };
}

//==============================================================================
// The test environment's microphone is a tone played into this sink; it is
// hardware as far as the switcher can tell, but no test here is about it.
static const juce::String testEnvironmentMicFeed ("fake_mic_feed");

TEST_F (SwitcherAudioTest, SwitchOnTakesTheDefaultsAndStreamsAndSwitchOffGivesThemBack)
{
    load ("module-null-sink", usbSinkArguments);
    AppSettings::setBufferSize (3);

    // One player follows the default, the other was sent to the speakers explicitly.
    PlayingStream follower ("zuv-follower"), pinned ("zuv-pinned", speakers);
    ASSERT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers && server.sinkOf ("zuv-pinned") == speakers; }));

    MyAudioManager engine;
    ASSERT_EQ (switcher.switchOnWindows (engine), 0);
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (switcher.isSwitched());
    ASSERT_NE (engine.getCurrentAudioDevice(), nullptr);

    // The card's devices are the defaults; the listen-only one never.
    EXPECT_EQ (server.defaultSink(), music);
    EXPECT_EQ (server.defaultSource(), cardMic);
    EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == music && server.sinkOf ("zuv-pinned") == music; }))
        << server.sinkOf ("zuv-follower") << " " << server.sinkOf ("zuv-pinned");

    // The user's defaults are kept under both roles.
    for (auto* key : { "DefaultPlayMultimedia", "DefaultPlayCommunications" })
        EXPECT_EQ (AppSettings::getSavedDefault (key), speakers);
    for (auto* key : { "DefaultRecordMultimedia", "DefaultRecordCommunications" })
        EXPECT_EQ (AppSettings::getSavedDefault (key), mic);
    EXPECT_EQ (AppSettings::getSavedDefault ("DefaultPlayMultimediaName"), "Fake Speakers");

    // The card plays through the USB headset (listed after the speakers) with 882 frames.
    EXPECT_EQ (switcher.getChosenPlayPath(), "fake_usb");
    EXPECT_EQ (switcher.getChosenRecordPath(), mic);
    DriverSettings settings;
    EXPECT_TRUE (settings.isChosenDevice (DriverSettings::appHash(), "usb\\VID_0D8C&PID_0014", "fake_usb"));
    EXPECT_EQ (settings.getBufferFrames (DriverSettings::appHash(), "usb\\VID_0D8C&PID_0014"), 882);

    // A new buffer length while running: the card's settings are written
    // again and the engine opens once more, with blocks of the new length.
    AppSettings::setBufferSize (1);
    switcher.reopenWindows (engine);
    ASSERT_NE (engine.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (engine.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 220);
    EXPECT_EQ (DriverSettings().getBufferFrames (DriverSettings::appHash(), "usb\\VID_0D8C&PID_0014"), 220);
    EXPECT_EQ (server.defaultSink(), music);

    // A second switch-on while switched does nothing at all.
    const auto cardModules = VirtualCard::getStatus (server.pulse).modules;
    EXPECT_EQ (switcher.switchOnWindows (engine), 0);
    EXPECT_EQ (VirtualCard::getStatus (server.pulse).modules, cardModules);
    EXPECT_TRUE (shown.empty());

    EXPECT_EQ (switcher.switchOff (engine), 0);
    EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
    expectNothingSwitched();
    EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers && server.sinkOf ("zuv-pinned") == speakers; }))
        << server.sinkOf ("zuv-follower") << " " << server.sinkOf ("zuv-pinned");
    EXPECT_TRUE (follower.isRunning() && pinned.isRunning());
}

TEST_F (SwitcherAudioTest, AFailingEngineOpenUndoesEverything)
{
    PlayingStream follower ("zuv-follower"), pinned ("zuv-pinned", speakers);
    ASSERT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers && server.sinkOf ("zuv-pinned") == speakers; }));

    MyASIOManager engine;
    switcher.setAsioDriverName ("no-such-jack-client");
    EXPECT_EQ (switcher.switchOnASIO (engine), -3);

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].box, Box::engineOpenFailed);
    EXPECT_TRUE (shown[0].text.contains ("No such device: no-such-jack-client")) << shown[0].text;
    EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
    expectNothingSwitched();
    EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers && server.sinkOf ("zuv-pinned") == speakers; }));

    // The switcher is usable again afterwards.
    MyAudioManager windowsEngine;
    EXPECT_EQ (switcher.switchOnWindows (windowsEngine), 0);
    EXPECT_EQ (switcher.switchOff (windowsEngine), 0);
    expectNothingSwitched();
}

namespace
{
    /** A tmpfs of a few kilobytes mounted over a folder while it lives, then
        filled up: every write there fails as on a full disk (needs root). */
    class FullDisk
    {
    public:
        explicit FullDisk (const juce::File& folder) : where (folder)
        {
            where.createDirectory();
            juce::ChildProcess mount;
            mounted = mount.start (juce::StringArray { "mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", where.getFullPathName() })
                   && mount.waitForProcessToFinish (10000) && mount.getExitCode() == 0;
            if (! mounted)
                return;
            juce::FileOutputStream filler (where.getChildFile ("filler"));
            const juce::MemoryBlock block (4096, true);
            while (filler.write (block.getData(), block.getSize()) && filler.getPosition() < 1 << 20)
                filler.flush();
        }

        ~FullDisk()
        {
            if (mounted)
                runCommand ({ "umount", where.getFullPathName() });
        }

        bool isMounted() const noexcept { return mounted; }

    private:
        juce::File where;
        bool mounted = false;
    };
}

// The user's defaults go to set.ini and the snapshot before anything is
// switched; when either cannot be written the engine does not start.
TEST_F (SwitcherAudioTest, DefaultsThatCannotBeSavedStopTheSwitchOnBeforeAnythingChanges)
{
    struct Case { const char* name; bool fullDisk; };
    for (const auto& c : { Case { "full disk", true }, Case { "snapshot path taken by a folder", false } })
    {
        SCOPED_TRACE (c.name);
        shown.clear();
        std::unique_ptr<FullDisk> disk;
        if (c.fullDisk)
        {
            disk = std::make_unique<FullDisk> (folder.file ("setting"));
            if (! disk->isMounted())
            {
                ADD_FAILURE() << "could not mount a tmpfs (the tests run as root)";
                continue;
            }
        }
        else
            ASSERT_TRUE (RestoreDevicesFile::getDefaultFile().deleteFile() && RestoreDevicesFile::getDefaultFile().createDirectory()
                         && RestoreDevicesFile::getDefaultFile().isDirectory()) << RestoreDevicesFile::getDefaultFile().getFullPathName();

        MyAudioManager engine;
        EXPECT_EQ (switcher.switchOnWindows (engine), -5);
        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].box, Box::settingsNotSaved);
        EXPECT_TRUE (shown[0].text.contains ("set.ini") && shown[0].text.contains ("restore-devices.xml")) << shown[0].text;
        EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
        expectNothingSwitched();

        disk.reset();
        RestoreDevicesFile::getDefaultFile().deleteRecursively();

        // With room again the engine starts, and another engine may too (the lock was given back).
        EXPECT_EQ (switcher.switchOnWindows (engine), 0);
        EXPECT_TRUE (RestoreDevicesFile::getDefaultFile().existsAsFile());
        EXPECT_EQ (switcher.switchOff (engine), 0);
        expectNothingSwitched();
    }
}

TEST_F (SwitcherAudioTest, TheAsioModeSwitchesOnAJackServer)
{
    if (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}).isEmpty() || findProgram ("jack_wait").isEmpty())
        GTEST_SKIP() << "no JACK server in this environment";
    runCommand ({ findProgram ("jack_wait"), "-w", "-t", "10" }, 15000);   // the environment starts it without waiting

    MyASIOManager engine;
    juce::StringArray drivers;
    for (auto* type : engine.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        drivers.addArray (type->getDeviceNames (false));
    }
    ASSERT_FALSE (drivers.isEmpty());

    switcher.setAsioDriverName (drivers[0]);
    ASSERT_EQ (switcher.switchOnASIO (engine), 0) << (shown.empty() ? juce::String() : shown[0].text);
    EXPECT_EQ (server.defaultSink(), music);
    EXPECT_EQ (server.defaultSource(), cardMic);

    switcher.reopenASIO (engine);
    EXPECT_NE (engine.getCurrentAudioDevice(), nullptr);

    EXPECT_EQ (switcher.switchOff (engine), 0);
    EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
    expectNothingSwitched();
}

TEST_F (SwitcherAudioTest, TheAsioModeRunsTheEngineAndTheCardAtTheJackServersRate)
{
    if (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}).isEmpty() || findProgram ("jackd").isEmpty())
        GTEST_SKIP() << "no JACK server in this environment";

    // The environment's server runs at 48000; one of our own at 44100.
    const auto environmentServer = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
    const std::unique_ptr<void, std::function<void (void*)>> restoreServer (
        this, [environmentServer] (void*) { ::setenv ("JACK_DEFAULT_SERVER", environmentServer.toRawUTF8(), 1); });
    const auto ownServer = "zuv-rate-" + juce::String (juce::Time::currentTimeMillis());
    ProgramProcess jackd ({ findProgram ("jackd"), "-n", ownServer, "-d", "dummy", "-r", "44100", "-p", "512" }, {});

    struct Case { juce::String server; int engineRateBefore, jackRate; };
    const Case cases[] = { { environmentServer, 44100, 48000 }, { ownServer, 48000, 44100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.server);
        ::setenv ("JACK_DEFAULT_SERVER", c.server.toRawUTF8(), 1);
        ASSERT_TRUE (runCommand ({ findProgram ("jack_wait"), "-w", "-t", "10" }, 15000).contains ("available"));
        // The server takes clients before its ports are there.
        ASSERT_TRUE (waitFor ([] { return runCommand ({ findProgram ("jack_lsp") }).contains ("system:playback_"); }, 10000));

        MyASIOManager engine;
        engine.setSampleRate (c.engineRateBefore);
        auto* type = engine.getAvailableDeviceTypes()[0];
        type->scanForDevices();
        ASSERT_FALSE (type->getDeviceNames().isEmpty());
        switcher.setAsioDriverName (type->getDeviceNames()[0]);

        ASSERT_EQ (switcher.switchOnASIO (engine), 0) << (shown.empty() ? juce::String() : shown[0].text);
        ASSERT_NE (engine.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (juce::roundToInt (engine.getCurrentAudioDevice()->getCurrentSampleRate()), c.jackRate);
        EXPECT_EQ (engine.getSampleRate(), c.jackRate) << "the mix runs at the device's rate";
        EXPECT_EQ (VirtualCard::getStatus (server.pulse).sampleRate, c.jackRate) << "the card runs at JACK's rate";

        // A rate chosen in the settings meanwhile does not break a reopen at the card's rate.
        engine.setSampleRate (c.engineRateBefore);
        switcher.reopenASIO (engine);
        ASSERT_NE (engine.getCurrentAudioDevice(), nullptr) << "reopen failed";
        EXPECT_EQ (engine.getSampleRate(), c.jackRate);

        EXPECT_EQ (switcher.switchOff (engine), 0);
        expectNothingSwitched();
    }
}

TEST_F (SwitcherAudioTest, WithoutAServerThereIsNoCard)
{
    const ScopedPulseServer nowhere ("unix:" + folder.file ("no-such-socket").getFullPathName());
    MyAudioManager engine;

    EXPECT_FALSE (switcher.isVirtualCardPresent());
    EXPECT_EQ (switcher.switchOnWindows (engine), -1);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].box, Box::noCard);
    EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (AppSettings::getSavedDefault ("DefaultPlayMultimedia").isEmpty());
}

TEST_F (SwitcherAudioTest, MissingHardwareStopsTheStartAndChangesNothing)
{
    PulseTestServer empty ({});
    ASSERT_TRUE (empty.isReady());
    const ScopedPulseServer address (empty.getAddress());
    Observer other;
    ASSERT_TRUE (other.pulse.connect());

    struct Case
    {
        const char* name;
        const char* module;   // the only device the server has
        const char* arguments;
        int hardware;
        Box box;
    };

    const Case cases[] = {
        { "no hardware at all", nullptr, nullptr, -3, Box::noHardware },
        { "a microphone only", "module-sine-source", "source_name=lonely_mic", -1, Box::noPlayback },
        { "speakers only (their monitor is no microphone)", "module-null-sink", "sink_name=lonely_speakers", -2, Box::noCapture },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<juce::uint32> module;
        if (c.module != nullptr)
            ASSERT_TRUE ((module = other.pulse.loadModule (c.module, c.arguments)).has_value());

        const auto sinkBefore = other.defaultSink(), sourceBefore = other.defaultSource();
        DeviceSwitcher s;
        std::vector<Shown> messages;
        s.showMessage = [&messages] (Box box, const juce::String& text) { messages.push_back ({ box, text }); };
        MyAudioManager engine;

        EXPECT_EQ (s.switchOnWindows (engine), -2);
        EXPECT_EQ (s.checkHardware(), c.hardware);
        ASSERT_EQ (messages.size(), 1u);
        EXPECT_EQ (messages[0].box, c.box);
        EXPECT_EQ (messages[0].text, DeviceSwitcher::messageText (c.box));

        EXPECT_FALSE (s.isSwitched());
        EXPECT_EQ (engine.getCurrentAudioDevice(), nullptr);
        EXPECT_FALSE (other.hasCard());
        EXPECT_EQ (other.defaultSink(), sinkBefore);
        EXPECT_EQ (other.defaultSource(), sourceBefore);
        EXPECT_TRUE (AppSettings::getSavedDefault ("DefaultPlayMultimedia").isEmpty());
        EXPECT_TRUE (AppSettings::getSavedDefault ("DefaultRecordMultimedia").isEmpty());

        if (module)
            other.pulse.unloadModule (*module);
    }
}

//==============================================================================
TEST_F (SwitcherAudioTest, AfterACrashTheSafetyNetRemovesTheCardAndBringsTheDefaultsBack)
{
    // A second sink the server could fall back to once the card is gone.
    load ("module-null-sink", usbSinkArguments);
    PlayingStream follower ("zuv-follower");
    ASSERT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; }));

    ProgramProcess tool ({ ZUV_TOOL, "engine", "--seconds", "60" }, {});
    ASSERT_TRUE (waitFor ([&] { return server.defaultSink() == music && server.sinkOf ("zuv-follower") == music; }, 20000));

    tool.sendSignal (SIGKILL);
    EXPECT_EQ (tool.waitForExit (5000), 128 + SIGKILL);
    ASSERT_TRUE (server.hasCard());   // what a crash leaves behind
    ASSERT_EQ (server.defaultSink(), music);

    DeviceSwitcher nextStart;
    nextStart.runStartupSafetyNet();

    expectNothingSwitched();
    EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; })) << server.sinkOf ("zuv-follower");
}

/** The median amplitude of a tone over 100-ms windows of one channel: the
    median keeps a scheduling hiccup from deciding the figure. */
static double toneLevel (const std::vector<float>& recording, double frequency)
{
    return AudioSignals::toneLevel (recording, 0, frequency, 0, (int) recording.size() / 2, 4410);
}

TEST_F (SwitcherAudioTest, TheHeadlessEngineBroadcastsAndPlaysTheMusicAtTheStoredLevels)
{
    // The stored levels, which the tool applies as the engine page does.
    AppSettings::setMusicVol (50);
    AppSettings::setRecVol (80);
    AppSettings::setMonitorVol (60);

    ProgramProcess tool ({ ZUV_TOOL, "engine", "--stereo-mix", "--ear-return", "--seconds", "60" }, {});
    ASSERT_TRUE (waitFor ([&] { return server.defaultSink() == music && server.playsOn ("Zuvtone SAODEV", speakers); }, 20000));

    // A music player on the default sink, as the user starts one.
    constexpr double tone = 440.0;
    const auto musicFile = folder.file ("music.raw");
    ASSERT_TRUE (AudioSignals::writeTones (musicFile, { { tone, 0.5, 0.5 } }, 30.0));
    ProgramProcess player ({ findProgram ("pacat"), "--raw", "--format=float32le", "--rate=44100", "--channels=2",
                             "--latency-msec=10", musicFile.getFullPathName() }, {});
    ASSERT_TRUE (waitFor ([&] { return server.playsOn ("pacat", music); }, 20000)) << "the player did not start";

    // A second and a half of what the source carries, however late the
    // recorder gets going on a busy machine.
    auto record = [this] (const juce::String& source)
    {
        constexpr juce::int64 length = 44100 * 3 / 2 * 2 * (juce::int64) sizeof (float);
        const auto file = folder.file ("recording.raw");
        file.deleteFile();
        {
            ProgramProcess parec ({ findProgram ("parec"), "--raw", "-d", source, "--format=float32le", "--rate=44100",
                                    "--channels=2", "--latency-msec=10", file.getFullPathName() }, {});
            EXPECT_TRUE (waitFor ([&] { return file.getSize() >= length; }, 20000)) << "recording " << source;
        }
        return AudioSignals::readRaw (file);
    };

    // Streaming programs record the music at the music and recording levels
    // (stereo mix), the user hears it at the music and monitor levels.
    EXPECT_NEAR (toneLevel (record (cardMic), tone), 0.5 * 0.5 * 0.8, 0.015);
    EXPECT_NEAR (toneLevel (record (speakers + ".monitor"), tone), 0.5 * 0.5 * 0.6, 0.015);

    tool.sendSignal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (10000), 0);
    expectNothingSwitched();
}

/** The rate the server gives a sink or source, from `pactl list short` (0 when it is not listed). */
static int serverRateOf (const char* kind, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (runCommand ({ findProgram ("pactl"), "list", "short", kind })))
    {
        // index, name, driver, "format channels rateHz", state
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields.size() >= 4 && fields[1] == name)
            return fields[3].fromLastOccurrenceOf (" ", false, false).retainCharacters ("0123456789").getIntValue();
    }
    return 0;
}

TEST_F (SwitcherAudioTest, TheHeadlessEngineRunsTheCardAtTheStoredSampleRate)
{
    struct Case { const char* stored; int rate; };
    for (const auto c : { Case { "48000", 48000 }, Case { "", 44100 } })
    {
        SCOPED_TRACE (c.stored);
        AppSettings::setSampleRate (c.stored);

        ProgramProcess tool ({ ZUV_TOOL, "engine", "--seconds", "60" }, {});
        ASSERT_TRUE (waitFor ([&] { return server.defaultSink() == music && server.defaultSource() == cardMic; }, 20000));

        // The card's sinks run at the engine's rate; its microphone is a remap
        // of the mix sink, which PipeWire reports at the graph's rate whatever it is given.
        EXPECT_EQ (VirtualCard::getStatus (server.pulse).sampleRate, c.rate);
        EXPECT_EQ (serverRateOf ("sinks", music), c.rate);
        EXPECT_EQ (serverRateOf ("sinks", PulseNames::listenSink), c.rate);

        tool.sendSignal (SIGTERM);
        EXPECT_EQ (tool.waitForExit (10000), 0);
        expectNothingSwitched();
    }
}

TEST_F (SwitcherAudioTest, AfterACrashTheDefaultsOfTheLastSwitchOnWinOverTheSnapshot)
{
    load ("module-null-sink", usbSinkArguments);
    switcher.runStartupSafetyNet();   // the snapshot: the speakers

    // After the start the user picks the headset, then starts the engine,
    // which ends without switching off: its switcher is dropped unswitched,
    // and with it the engine lock, as the kernel drops it for a crashed process.
    ASSERT_TRUE (server.makeDefaultSink ("fake_usb"));
    {
        DeviceSwitcher crashed;
        MyAudioManager engine;
        ASSERT_EQ (crashed.switchOnWindows (engine), 0);
        engine.close();
    }
    ASSERT_EQ (server.defaultSink(), music);

    DeviceSwitcher nextStart;
    nextStart.runStartupSafetyNet();
    EXPECT_FALSE (server.hasCard());
    EXPECT_EQ (server.defaultSink(), "fake_usb");
    EXPECT_EQ (server.defaultSource(), mic);

    // Without a card left over, the next start applies the snapshot as always.
    DeviceSwitcher startAfterThat;
    startAfterThat.runStartupSafetyNet();
    EXPECT_EQ (server.defaultSink(), speakers);
}

// SIGKILL at random moments of the engine's switch-on and switch-off; the next
// start (the safety net every start runs, or a whole run of zuvtool engine)
// must give the defaults back, move the player back and remove the card.
// ZUV_ENGINE_KILLS sets the kills per phase (scripts/killtest.sh runs more).
TEST_F (SwitcherAudioTest, KillsDuringSwitchOnAndSwitchOffAreUndoneByTheNextStart)
{
    load ("module-null-sink", usbSinkArguments);   // a sink the server could fall back to
    PlayingStream follower ("zuv-follower");
    ASSERT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; }));

    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    const int kills = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("ZUV_ENGINE_KILLS", "3").getIntValue());
    auto switchedOn = [&] { return server.defaultSink() == music && server.sinkOf ("zuv-follower") == music; };
    int switchOnMs = 1500, killedSwitched = 0;

    for (int i = 0; i < 2 * kills; ++i)
    {
        const bool duringSwitchOff = i % 2 == 1;
        SCOPED_TRACE (juce::String (duringSwitchOff ? "switch-off" : "switch-on") + ", kill " + juce::String (i / 2));

        ProgramProcess tool ({ ZUV_TOOL, "engine", "--seconds", "60" }, {});
        const auto started = juce::Time::getMillisecondCounter();
        if (duringSwitchOff)
        {
            ASSERT_TRUE (waitFor (switchedOn, 20000));
            switchOnMs = (int) (juce::Time::getMillisecondCounter() - started);
            tool.sendSignal (SIGTERM);
            juce::Thread::sleep (random.nextInt (400));
        }
        else
        {
            juce::Thread::sleep (random.nextInt (switchOnMs + 200));
        }
        killedSwitched += server.defaultSink() == music ? 1 : 0;
        tool.sendSignal (SIGKILL);
        tool.waitForExit (5000);

        if (i % 4 < 2)
        {
            DeviceSwitcher nextStart;
            nextStart.runStartupSafetyNet();
        }
        else
        {
            ProgramProcess nextRun ({ ZUV_TOOL, "engine", "--seconds", "1" }, {});
            EXPECT_EQ (nextRun.waitForExit (30000), 0);
        }

        expectNothingSwitched();
        EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; })) << server.sinkOf ("zuv-follower");
        if (HasFailure())
            break;
    }
    std::cout << 2 * kills << " kills, " << killedSwitched << " with the card's devices as the defaults" << std::endl;
}

// The same with the program itself: its engine switch clicked in its window,
// the program killed at a random moment of switching on or off, and started
// again; every next start must give everything back.
// ZUV_GUI_ENGINE_KILLS sets the kills per phase (scripts/killtest.sh runs more).
TEST_F (SwitcherAudioTest, KillsOfTheProgramWhileItsEngineSwitchesAreUndoneByItsNextStart)
{
    PlayingStream follower ("zuv-follower");
    ASSERT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; }));
    AppSettings::write ("DeviceNoticeOff", "1");   // no notice over the switch
    const juce::String nowhere ("http://127.0.0.1:9");   // the program's web pages are not looked at here
    ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), nowhere, nowhere + "/news", nowhere));

    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    const int kills = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("ZUV_GUI_ENGINE_KILLS", "1").getIntValue());
    auto switchedOn = [&] { return server.defaultSink() == music && server.sinkOf ("zuv-follower") == music; };
    // The engine's device plays on the speakers once it is open; the switch
    // takes clicks again right after that (before, a click is ignored).
    auto engineOpen = [&] { return server.playsOn (PulseNames::applicationName, speakers); };

    // The program's main window (not its start-up picture), once it is on the
    // screen at its full size.
    auto windowOf = [] (const ProgramProcess& program)
    {
        juce::String found;
        waitFor ([&] {
            for (const auto& window : juce::StringArray::fromLines (runCommand ({ "xdotool", "search", "--onlyvisible", "--pid",
                                                                                 juce::String (program.getPid()), "--name", "Zuvtone" })))
                if (window.isNotEmpty() && runCommand ({ "xdotool", "getwindowgeometry", "--shell", window }).contains ("WIDTH=820"))
                    found = window;
            return found.isNotEmpty();
        }, 30000);
        juce::Thread::sleep (300);   // its first paint
        return found;
    };
    // The engine switch: the page's first control, below the device label.
    auto clickEngineSwitch = [] (const juce::String& window)
    {
        runCommand ({ "xdotool", "mousemove", "--window", window, "90", "52", "click", "1" });
    };

    int switchOnMs = 1500, killedSwitched = 0;
    for (int i = 0; i < 2 * kills; ++i)
    {
        const bool duringSwitchOff = i % 2 == 1;
        SCOPED_TRACE (juce::String (duringSwitchOff ? "switch-off" : "switch-on") + ", kill " + juce::String (i / 2));

        {
            ProgramProcess program ({ ZUV_PROGRAM }, {});
            const auto window = windowOf (program);
            ASSERT_TRUE (window.isNotEmpty()) << "no window";
            const auto clicked = juce::Time::getMillisecondCounter();
            clickEngineSwitch (window);
            if (duringSwitchOff)
            {
                ASSERT_TRUE (waitFor (switchedOn, 20000)) << "the switch did not turn the engine on";
                switchOnMs = (int) (juce::Time::getMillisecondCounter() - clicked);
                ASSERT_TRUE (waitFor (engineOpen, 20000)) << "the engine did not open its device";
                juce::Thread::sleep (300);
                clickEngineSwitch (window);
                juce::Thread::sleep (random.nextInt (400));
            }
            else
            {
                juce::Thread::sleep (random.nextInt (switchOnMs + 200));
            }
            killedSwitched += server.defaultSink() == music ? 1 : 0;
            program.sendSignal (SIGKILL);
            program.waitForExit (5000);
        }

        // The next start puts everything back before its window shows.
        ProgramProcess nextStart ({ ZUV_PROGRAM }, {});
        EXPECT_TRUE (windowOf (nextStart).isNotEmpty());
        EXPECT_TRUE (waitFor ([&] { return ! server.hasCard() && server.defaultSink() == speakers; }, 10000));
        expectNothingSwitched();
        EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; })) << server.sinkOf ("zuv-follower");
        // Quitting on SIGTERM has its own test; here it only ends the run (once
        // in several runs on a loaded machine it took longer than this).
        nextStart.sendSignal (SIGTERM);
        if (nextStart.waitForExit (30000) != 0)
            std::cout << "the program did not quit within 30 s of SIGTERM" << std::endl;
        if (HasFailure())
            break;
    }
    std::cout << 2 * kills << " kills of the program, " << killedSwitched << " with the card's devices as the defaults" << std::endl;
}

TEST_F (SwitcherAudioTest, ToolEngineSwitchesOffOnSigterm)
{
    PlayingStream follower ("zuv-follower");
    ASSERT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; }));

    ProgramProcess tool ({ ZUV_TOOL, "engine", "--ear-return", "--ducking" }, {});
    ASSERT_TRUE (waitFor ([&] { return server.defaultSink() == music && server.sinkOf ("zuv-follower") == music; }, 20000));

    tool.sendSignal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (10000), 0);
    expectNothingSwitched();
    EXPECT_TRUE (waitFor ([&] { return server.sinkOf ("zuv-follower") == speakers; }));
}

TEST_F (SwitcherAudioTest, OneEnginePerUserWhicheverStartsFirst)
{
    // The tool's engine first: a window's start-up safety net and its switch-on leave that card alone.
    ProgramProcess tool ({ ZUV_TOOL, "engine" }, {});
    ASSERT_TRUE (waitFor ([&] { return server.defaultSink() == music && server.defaultSource() == cardMic; }, 20000));

    switcher.runStartupSafetyNet();
    MyAudioManager engine;
    EXPECT_EQ (switcher.switchOnWindows (engine), -4);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].box, Box::engineRunsElsewhere);
    EXPECT_FALSE (switcher.isSwitched());
    EXPECT_TRUE (server.hasCard());
    EXPECT_EQ (server.defaultSink(), music);
    switcher.switchOff (engine);
    EXPECT_TRUE (server.hasCard());

    tool.sendSignal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (10000), 0);
    expectNothingSwitched();

    // The window's engine first: the tool is refused with the message and changes nothing.
    ASSERT_EQ (switcher.switchOnWindows (engine), 0);
    juce::ChildProcess second;
    ASSERT_TRUE (second.start (juce::StringArray { ZUV_TOOL, "engine", "--seconds", "5" },
                               juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = second.readAllProcessOutput();
    ASSERT_TRUE (second.waitForProcessToFinish (20000));
    EXPECT_EQ (second.getExitCode(), 1u);
    EXPECT_TRUE (output.contains (DeviceSwitcher::messageText (Box::engineRunsElsewhere))) << output;
    EXPECT_TRUE (switcher.isSwitched());
    EXPECT_TRUE (server.hasCard());
    EXPECT_EQ (server.defaultSink(), music);
    EXPECT_EQ (server.defaultSource(), cardMic);

    switcher.switchOff (engine);
    expectNothingSwitched();
}

TEST_F (SwitcherAudioTest, ToolEngineQuitsAtOnceAndItsPluginsStartNoPrograms)
{
    // JUCE in a plug-in asks gsettings for the display scale and the theme when
    // it first sees a window appear on the screen. This gsettings says it ran
    // and leaves a helper holding its output, as a D-Bus helper can: whoever
    // reads that output waits, and a quit would wait for them.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root for a private mount namespace";

    const auto fake = folder.file ("gsettings");
    const auto mark = folder.file ("gsettings-ran");
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\necho ran >> '" + mark.getFullPathName() + "'\nsleep 30 &\necho 'uint32 0'\n",
                                       false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));

    // Without --fork the program is the process started here (each step execs the next).
    ProgramProcess tool ({ "/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                           "mount --bind '" + fake.getFullPathName() + "' /usr/bin/gsettings && exec '" + ZUV_TOOL + "' engine" },
                         {});
    ASSERT_TRUE (waitFor ([&] { return server.defaultSink() == music && server.defaultSource() == cardMic; }, 20000));

    {
        // Another program's window appears; a plug-in that queries would start gsettings within moments.
        ProgramProcess otherWindow ({ "/usr/bin/xmessage", "-timeout", "5", "zuv" }, {});
        EXPECT_FALSE (waitFor ([&] { return mark.exists(); }, 3000)) << mark.loadFileAsString();
    }

    tool.sendSignal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (15000), 0) << "the engine did not end on SIGTERM";
    EXPECT_FALSE (mark.exists()) << mark.loadFileAsString();
    expectNothingSwitched();
}

TEST_F (SwitcherAudioTest, ToolEngineReportsAFailedStart)
{
    const ScopedPulseServer nowhere ("unix:" + folder.file ("no-such-socket").getFullPathName());

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { ZUV_TOOL, "engine", "--seconds", "1" },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (20000));
    EXPECT_EQ (tool.getExitCode(), 1u);
    EXPECT_TRUE (output.contains (DeviceSwitcher::messageText (Box::noCard))) << output;
}

TEST_F (SwitcherAudioTest, ToolEngineSaysSoAndEndsWhenTheSoundServerGoes)
{
    // A server of its own with speakers and a microphone, stopped under the running engine.
    auto ownServer = std::make_unique<PulseTestServer> (juce::StringArray {
        "load-module module-null-sink sink_name=own_speakers sink_properties='device.description=\"Own Speakers\"'",
        "load-module module-null-sink sink_name=own_mic_feed sink_properties='device.description=\"Own Feed\"'",
        "load-module module-remap-source source_name=own_mic master=own_mic_feed.monitor "
        "source_properties='device.description=\"Own Microphone\"'" });
    ASSERT_TRUE (ownServer->isReady());
    const ScopedPulseServer address (ownServer->getAddress());
    Observer own;
    ASSERT_TRUE (own.pulse.connect());

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { ZUV_TOOL, "engine", "--seconds", "60" },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    ASSERT_TRUE (waitFor ([&] { return own.playsOn ("Zuvtone SAODEV", "own_speakers"); }, 20000));

    ownServer.reset();
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (20000));
    EXPECT_EQ (tool.getExitCode(), 1u);
    EXPECT_TRUE (output.contains (juce::String::fromUTF8 ("与音频服务的连接中断"))) << output;
    EXPECT_TRUE (output.contains ("engine stopped")) << output;
}

//==============================================================================
TEST_F (SwitcherAudioTest, RestoreFromFileAppliesTheSnapshotsDefaults)
{
    load ("module-null-sink", usbSinkArguments);
    const auto file = RestoreDevicesFile::getDefaultFile();

    auto snapshot = [] (const juce::String& play, const juce::String& record)
    {
        RestoreDevicesFile s;
        s.devices = { speakers, "fake_usb", mic };
        s.playMultimedia = s.playCommunications = play;
        s.recordMultimedia = s.recordCommunications = record;
        return s.toText();
    };

    struct Case
    {
        const char* name;
        juce::String text;   // empty: no file
        int result;
        juce::String sinkAfter;
    };

    const Case cases[] = {
        { "no file", {}, 1, speakers },
        { "not XML", "<Devices><EnableDevices>", 2, speakers },
        { "no EnableDevices", "<Devices><DefaultDevices><DefaultPlayMultimedia>fake_usb</DefaultPlayMultimedia>"
                              "</DefaultDevices></Devices>", 3, speakers },
        { "no DefaultDevices", "<Devices><EnableDevices><Device>fake_usb</Device></EnableDevices></Devices>", 4, speakers },
        { "complete", snapshot ("fake_usb", mic), 0, "fake_usb" },
        { "a default that is gone is skipped, never emptied", snapshot ("gone_sink", mic), 0, speakers },
        { "an empty default is skipped", snapshot ({}, {}), 0, speakers },
        { "the communications entry stands in for a gone multimedia one",
          "<Devices><EnableDevices/><DefaultDevices><DefaultPlayMultimedia>gone_sink</DefaultPlayMultimedia>"
          "<DefaultPlayCommunications>fake_usb</DefaultPlayCommunications></DefaultDevices></Devices>", 0, "fake_usb" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (server.makeDefaultSink (speakers));
        file.deleteFile();
        if (c.text.isNotEmpty())
            ASSERT_TRUE (file.replaceWithText (c.text));

        EXPECT_EQ (switcher.restoreFromFile(), c.result);
        EXPECT_EQ (server.defaultSink(), c.sinkAfter);
        EXPECT_EQ (server.defaultSource(), mic);
    }
}

TEST_F (SwitcherAudioTest, SafetyNetTakesTheSnapshotOnceAndAppliesItAtEveryStart)
{
    load ("module-null-sink", usbSinkArguments);
    const auto file = RestoreDevicesFile::getDefaultFile();

    switcher.runStartupSafetyNet();
    ASSERT_TRUE (file.existsAsFile());
    RestoreDevicesFile first;
    ASSERT_EQ (RestoreDevicesFile::read (file, first), RestoreDevicesFile::restored);
    first.devices.removeString (testEnvironmentMicFeed);
    EXPECT_EQ (first.devices, (juce::StringArray { speakers, juce::String ("fake_usb"), mic }));   // no monitors, no card
    EXPECT_EQ (first.playMultimedia, speakers);
    EXPECT_EQ (first.recordCommunications, mic);

    // Later the user picks the headset; the next start keeps the first snapshot and applies it.
    ASSERT_TRUE (server.makeDefaultSink ("fake_usb"));
    const auto text = file.loadFileAsString();
    DeviceSwitcher nextStart;
    nextStart.runStartupSafetyNet();
    EXPECT_EQ (file.loadFileAsString(), text);
    EXPECT_EQ (server.defaultSink(), speakers);
}

TEST_F (SwitcherAudioTest, RestoreDefaultDevicesSkipsSavedDevicesThatAreGone)
{
    load ("module-null-sink", usbSinkArguments);

    AppSettings::setSavedDefault ("DefaultPlayMultimedia", "gone_sink");
    AppSettings::setSavedDefault ("DefaultPlayCommunications", "fake_usb");
    AppSettings::setSavedDefault ("DefaultRecordMultimedia", "gone_source");
    switcher.restoreDefaultDevices();
    EXPECT_EQ (server.defaultSink(), "fake_usb");
    EXPECT_EQ (server.defaultSource(), mic);

    AppSettings::setSavedDefault ("DefaultPlayCommunications", "zuvvad_music");   // never a card device
    ASSERT_TRUE (server.makeDefaultSink (speakers));
    switcher.restoreDefaultDevices();
    EXPECT_EQ (server.defaultSink(), speakers);
}

TEST_F (SwitcherAudioTest, HardwareListingShowsDevicesWithTheirHardwareIds)
{
    load ("module-null-sink", usbSinkArguments);
    load ("module-null-sink", pciSinkArguments);
    ASSERT_TRUE (switcher.showVirtualEndpoints (48000));   // the card's devices are never listed

    juce::Array<HardwareDevice> playback, recording;
    switcher.listHardwareDevices (playback, recording);
    playback.removeIf ([] (const HardwareDevice& d) { return d.devicePath == testEnvironmentMicFeed; });

    ASSERT_EQ (playback.size(), 3);
    EXPECT_EQ (playback[0].devicePath, speakers);
    EXPECT_EQ (playback[0].hardwareId, speakers);   // nothing better known: the name
    EXPECT_EQ (playback[0].friendlyName, "Fake Speakers");
    EXPECT_EQ (playback[1].devicePath, "fake_usb");
    EXPECT_EQ (playback[1].hardwareId, "usb\\VID_0D8C&PID_0014");
    EXPECT_EQ (playback[1].friendlyName, "USB Headset");
    EXPECT_EQ (playback[2].hardwareId, "pci-0000:00:1f.3");

    ASSERT_EQ (recording.size(), 1);   // monitors are not microphones
    EXPECT_EQ (recording[0].devicePath, mic);

    for (const auto& d : playback)
        EXPECT_EQ (d.renderPinId + d.capturePinId, 0);

    // Removing the card leaves the hardware as it was.
    switcher.hideVirtualEndpoints();
    EXPECT_FALSE (server.hasCard());
    juce::Array<HardwareDevice> playbackAfter, recordingAfter;
    switcher.listHardwareDevices (playbackAfter, recordingAfter);
    playbackAfter.removeIf ([] (const HardwareDevice& d) { return d.devicePath == testEnvironmentMicFeed; });
    EXPECT_EQ (playbackAfter, playback);
}

// "zuvtool restore" after an engine that died while switched: the card it left
// goes and the tool says so; a snapshot whose default is gone is a failure, a
// line and a non-zero exit, not "恢复完成".
TEST_F (SwitcherAudioTest, ToolRestoreRemovesALeftCardAndFailsOnAGoneDefault)
{
    load ("module-null-sink", usbSinkArguments);
    const auto file = RestoreDevicesFile::getDefaultFile();
    auto snapshot = [] (const juce::String& play)
    {
        RestoreDevicesFile s;
        s.devices = { speakers, "fake_usb", mic };
        s.playMultimedia = s.playCommunications = play;
        s.recordMultimedia = s.recordCommunications = mic;
        return s.toText();
    };

    struct Case { const char* name; bool leaveCard; juce::String play; int exitCode; const char* says; };
    const Case cases[] = {
        { "a card left behind", true, speakers, 0, "已移除遗留的虚拟声卡" },
        { "nothing left", false, speakers, 0, "恢复完成" },
        { "a default that is gone", false, "gone_sink", 1, "恢复失败:保存的默认设备已不存在: gone_sink" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (snapshot (c.play)));
        if (c.leaveCard)
        {
            DeviceSwitcher dead;
            ASSERT_TRUE (dead.showVirtualEndpoints (48000));
            dead.takeOverDefaults();
            ASSERT_EQ (server.defaultSink(), music);
        }

        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray { ZUV_TOOL, "restore" },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = tool.readAllProcessOutput();
        ASSERT_TRUE (tool.waitForProcessToFinish (20000));
        EXPECT_EQ ((int) tool.getExitCode(), c.exitCode) << output;
        EXPECT_TRUE (output.contains (juce::String::fromUTF8 (c.says))) << output;
        expectNothingSwitched();
    }
}
