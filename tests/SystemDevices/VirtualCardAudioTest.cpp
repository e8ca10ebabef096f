// The virtual card on the private Pulse server of scripts/test-env.sh.

#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "SystemDevices/VirtualCard.h"
#include "support/ProgramProcess.h"

#include <gtest/gtest.h>

namespace
{
    // Returns a copy, not a reference or pointer, because callers pass temporary lists such as
    // pulse.listSinks(), which are gone once the full expression ends. The first exact,
    // case-sensitive match wins, and nullopt means that the device is absent.
    std::optional<Pulse::DeviceInfo> find (const std::vector<Pulse::DeviceInfo>& devices, const char* name)
    {
        for (const auto& d : devices)
            if (d.name == name)
                return d;
        return std::nullopt;
    }

    // Recognises the card's modules by the "zuvvad_" prefix in their argument, since the module
    // types themselves are general ones. A module counts once however often the prefix occurs: a
    // remap source naming both zuvvad_mic and zuvvad_mix.monitor adds 1, not 2.
    int cardModules (PulseContext& pulse)
    {
        int count = 0;
        for (const auto& m : pulse.listModules())
            if (m.argument.contains ("zuvvad_"))
                ++count;
        return count;
    }
}

class VirtualCardAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (pulse.connect()) << "no Pulse server: run inside scripts/test-env.sh";
        // An earlier run that ended before its TearDown may have left modules on the server, and
        // the counts below rely on starting from none.
        VirtualCard::remove (pulse);
    }

    // GoogleTest runs this after a failed assertion as well, so a test that stops halfway does not
    // leave its card to the next one.
    void TearDown() override { VirtualCard::remove (pulse); }

    PulseContext pulse { "card test" };
};

TEST_F (VirtualCardAudio, CreatesTheFourDevicesWithTheirNames)
{
    juce::String error;
    ASSERT_TRUE (VirtualCard::create (pulse, 44100, error)) << error;

    const auto sinks = pulse.listSinks();
    const auto sources = pulse.listSources();

    const std::pair<const char*, const char*> named[] = {
        { PulseNames::musicSink, "Zuvtone设备 音乐" },
        { PulseNames::listenSink, "Zuvtone设备 只听不混音设备" },
    };
    for (auto [name, description] : named)
    {
        const auto sink = find (sinks, name);
        // Has to be an ASSERT: the lines after it dereference the optional.
        ASSERT_TRUE (sink.has_value()) << name;
        EXPECT_EQ (sink->description, juce::String::fromUTF8 (description));
        EXPECT_EQ (sink->sampleRate, 44100);
        EXPECT_EQ (sink->channels, 2);
    }

    const auto mix = find (sinks, PulseNames::mixSink);
    ASSERT_TRUE (mix.has_value());
    EXPECT_FALSE (mix->description.contains (juce::String::fromUTF8 (PulseNames::cardMark)));   // internal, never a playback endpoint

    const auto mic = find (sources, PulseNames::micSource);
    ASSERT_TRUE (mic.has_value());
    EXPECT_FALSE (mic->isMonitor);   // an ordinary recording device for other programs
    EXPECT_EQ (mic->description, juce::String::fromUTF8 ("Zuvtone设备 麦克风"));

    // Creating again at the same rate changes nothing; at another rate it is rebuilt.
    const auto modulesBefore = pulse.listModules().size();
    ASSERT_TRUE (VirtualCard::create (pulse, 44100, error));
    // This counts every module on the server, so a second set of card modules loaded beside the
    // first would raise it.
    EXPECT_EQ (pulse.listModules().size(), modulesBefore);
    ASSERT_TRUE (VirtualCard::create (pulse, 48000, error));
    EXPECT_EQ (VirtualCard::getStatus (pulse).sampleRate, 48000);
    // Still 4 and not 8: the modules running at 44100 must be unloaded before the ones at 48000
    // count as the card.
    EXPECT_EQ (cardModules (pulse), 4);
}

TEST_F (VirtualCardAudio, RemovesWhatACrashLeftBehind)
{
    // A half-built card: two of its modules, as a crash might leave them.
    ASSERT_TRUE (pulse.loadModule ("module-null-sink", "sink_name=zuvvad_mix").has_value());
    // Comes second because its master is the monitor of the sink loaded just above; without that
    // sink the remap source has nothing to attach to.
    ASSERT_TRUE (pulse.loadModule ("module-remap-source", "source_name=zuvvad_mic master=zuvvad_mix.monitor").has_value());
    auto status = VirtualCard::getStatus (pulse);
    EXPECT_TRUE (status.isPartial());

    juce::String error;
    ASSERT_TRUE (VirtualCard::create (pulse, 44100, error)) << error;
    EXPECT_TRUE (VirtualCard::getStatus (pulse).isComplete());
    // Leftovers that were kept beside a full new set would give 2 + 4 = 6 here.
    EXPECT_EQ (cardModules (pulse), 4);

    EXPECT_EQ (VirtualCard::remove (pulse), 4);
    status = VirtualCard::getStatus (pulse);
    // Complete and partial are separate answers, and with no modules at all both have to be false.
    EXPECT_FALSE (status.isComplete() || status.isPartial());

    // The fake hardware is untouched.
    EXPECT_TRUE (find (pulse.listSinks(), "fake_speakers").has_value());
}

TEST_F (VirtualCardAudio, ToolCommands)
{
    const auto tool = juce::String (ZUV_TOOL);

    const auto up = runCommand ({ tool, "card", "up" });
    EXPECT_TRUE (up.contains ("card: up")) << up;
    // The tool ran as a process of its own and has ended, so this also shows that the card stays
    // loaded on the server without it.
    EXPECT_TRUE (VirtualCard::getStatus (pulse).isComplete());

    const auto status = runCommand ({ tool, "card", "status" });
    EXPECT_TRUE (status.contains ("zuvvad_mic: yes")) << status;
    // No rate was given to "card up", so 44100 is the rate it uses by itself.
    EXPECT_TRUE (status.contains ("rate: 44100")) << status;

    const auto down = runCommand ({ tool, "card", "down" });
    EXPECT_TRUE (down.contains ("unloaded 4 modules")) << down;
    EXPECT_TRUE (down.contains ("card: down")) << down;
    EXPECT_FALSE (VirtualCard::getStatus (pulse).isPartial());

    // Bad input changes nothing.
    const auto bad = runCommand ({ tool, "card", "up", "44k" });
    EXPECT_FALSE (bad.contains ("card: up"));
    EXPECT_EQ (cardModules (pulse), 0);
}
