// A live engine ("zuvtool engine" on the private server, with its virtual
// card) whose effect holds a plug-in that crashes or loops for ever in its
// process callback. Run in its own host process the plug-in costs only its
// node: what a streaming program records on zuvvad_mic goes on carrying the
// dry voice and the user is told once. Run in process, a loop takes the
// audio thread: the watchdog puts the system back and the engine ends
// non-zero, also when it is asked to quit.

#include "RackTestHelpers.h"
#include "Rack/EffectFileFormat.h"
#include "Rack/InternalPluginFormat.h"
#include "App/AppSettings.h"
#include "App/AtomicWrite.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "SystemDevices/EngineRescue.h"
#include "SystemDevices/VirtualCard.h"
#include "support/AudioSignals.h"
#include "support/ProgramProcess.h"
#include "CardMicRecording.h"

#include <gtest/gtest.h>
#include <csignal>

namespace
{
    constexpr int cardRate = 44100;

    /** The test microphone's 1 kHz tone on zuvvad_mic: the median over 100-ms
        windows of the recording's last second (short windows keep a tone the
        engine resamples by a fraction of a per cent on its bin; the median
        keeps a scheduling hiccup from deciding the figure). */
    double recordedVoiceLevel (const TempProgramFolder& folder)
    {
        // parec takes a while to start: 2.6 s give a whole last second.
        const auto x = recordCardMic (folder, 2600);
        const auto frames = (int) x.size() / 2;
        if (frames < cardRate)
            return -1.0;
        std::vector<double> windows;
        for (int start = frames - cardRate; start + 4410 <= frames; start += 4410)
            windows.push_back (AudioSignals::amplitude (x, 0, 1000.0, start, 4410, cardRate));
        std::nth_element (windows.begin(), windows.begin() + (long) windows.size() / 2, windows.end());
        return windows[windows.size() / 2];
    }

    struct FaultFixture : public ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
            config.createDirectory();
            ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
            AppSettings::setMicClear (false);   // the de-noiser would take the test microphone's steady tone for noise
        }

        void TearDown() override
        {
            VirtualCard::remove (pulse);
        }

        /** "effect/test/<name>.efx": input, the plug-in file (none: a wire), output. */
        void writeEffect (const juce::String& name, const juce::String& pluginFile)
        {
            InternalPluginFormat internal;
            juce::XmlElement root ("FILTERGRAPH");
            root.addChildElement (filterXml (internal.audioInDesc, 1));
            root.addChildElement (filterXml (internal.audioOutDesc, 3));
            int from = 1;
            if (pluginFile.isNotEmpty())
            {
                ASSERT_TRUE (juce::File (pluginFile).copyFileTo (folder.file ("vst/" + name + ".so")));
                root.addChildElement (filterXml (vstDescription (name + ".so", name), 2));
                for (int ch = 0; ch < 2; ++ch)
                    root.addChildElement (connectionXml (1, ch, 2, ch));
                from = 2;
            }
            for (int ch = 0; ch < 2; ++ch)
                root.addChildElement (connectionXml (from, ch, 3, ch));
            const auto file = folder.file ("effect/test/" + name + ".efx");
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (writeFileAtomically (file, EffectFileFormat::encode (root)));
        }

        /** Waits for the engine to switch on (bounded); then lets the card's idle null sinks start moving. */
        bool waitForSwitchOn()
        {
            const auto started = juce::Time::getMillisecondCounter();
            while (nothingSwitched())
            {
                if (juce::Time::getMillisecondCounter() - started > 20000)
                    return false;
                juce::Thread::sleep (20);
            }
            juce::Thread::sleep (1000);
            return true;
        }

        bool nothingSwitched()
        {
            const auto info = pulse.getServerInfo();
            return info.has_value() && VirtualCard::getStatus (pulse).modules.isEmpty()
                && ! PulseNames::isCardDeviceName (info->defaultSink) && ! PulseNames::isCardDeviceName (info->defaultSource);
        }

        TempProgramFolder folder;
        juce::File config { folder.file ("config") };
        PulseContext pulse { "plug-in fault test" };
    };
}

TEST_F (FaultFixture, TheVoiceStaysOnStreamThroughAPluginThatFailsInItsHost)
{
    // The dry voice's level on stream, through an effect that is only a wire.
    ASSERT_NO_FATAL_FAILURE (writeEffect ("wire", {}));
    double dry = 0.0;
    {
        juce::ChildProcess engine;
        ASSERT_TRUE (engine.start (juce::StringArray { ZUV_TOOL, "engine", "--effect", "test/wire", "--seconds", "5" },
                                   juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        ASSERT_TRUE (waitForSwitchOn());
        dry = recordedVoiceLevel (folder);
        const auto output = engine.readAllProcessOutput();
        ASSERT_TRUE (engine.waitForProcessToFinish (20000));
        ASSERT_GT (dry, 0.02) << output;
    }

    struct Case { const char* name; const char* file; const char* told; };
    const Case cases[] = {
        { "crashes", ZUV_CRASH_IN_PROCESS_PLUGIN, "crashed" },
        { "loops", ZUV_LOOP_IN_PROCESS_PLUGIN, "stopped answering" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NO_FATAL_FAILURE (writeEffect (c.name, c.file));
        juce::ChildProcess engine;
        ASSERT_TRUE (engine.start (juce::StringArray { ZUV_TOOL, "engine", "--effect", juce::String ("test/") + c.name,
                                                       "--seconds", "5" },
                                   juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        ASSERT_TRUE (waitForSwitchOn());
        const auto level = recordedVoiceLevel (folder);
        const auto output = engine.readAllProcessOutput();
        ASSERT_TRUE (engine.waitForProcessToFinish (20000));

        EXPECT_EQ (engine.getExitCode(), 0u) << output;
        EXPECT_NEAR (level, dry, 0.1 * dry) << "the dry voice did not stay on zuvvad_mic";
        EXPECT_EQ (output.indexOf (juce::String::fromUTF8 ("提示")), output.lastIndexOf (juce::String::fromUTF8 ("提示"))) << output;
        EXPECT_TRUE (output.contains (juce::String (c.name).replace ("crashes", "Crash In Process").replace ("loops", "Loop In Process")
                                      + " " + c.told)) << output;
        EXPECT_TRUE (output.contains ("engine stopped")) << output;
        EXPECT_TRUE (nothingSwitched());
    }
}

TEST_F (FaultFixture, AStuckAudioThreadEndsTheEngineWithTheSystemRestored)
{
    AppSettings::setPluginsInProcess (true);
    ASSERT_NO_FATAL_FAILURE (writeEffect ("loops", ZUV_LOOP_IN_PROCESS_PLUGIN));

    for (const bool askedToQuit : { false, true })
    {
        SCOPED_TRACE (askedToQuit ? "asked to quit" : "left running");
        const auto marker = folder.file ("looping");
        marker.deleteFile();
        juce::StringPairArray environment;
        environment.set ("ZUV_BAD_PLUGIN_MARKER", marker.getFullPathName());
        ProgramProcess engine ({ ZUV_TOOL, "engine", "--effect", "test/loops", "--seconds", "60" }, environment);

        // Switched on, then stuck after its first 50 blocks.
        const auto started = juce::Time::getMillisecondCounter();
        while (! marker.existsAsFile() && engine.isRunning() && juce::Time::getMillisecondCounter() - started < 20000)
            juce::Thread::sleep (20);
        ASSERT_TRUE (marker.existsAsFile());
        EXPECT_FALSE (nothingSwitched());
        if (askedToQuit)
            engine.sendSignal (SIGTERM);

        EXPECT_NE (engine.waitForExit (20000), 0);
        EXPECT_TRUE (nothingSwitched());
    }
}
