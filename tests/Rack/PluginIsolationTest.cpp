// Third-party plug-ins in host processes of their own: real Debian plug-ins
// sound the same as in process and keep their state through the host; the
// project's misbehaving plug-ins (crash or loop in the process callback,
// crash while loading) cost only their own node, which passes the dry input
// on, and are reported once.

#include "RackTestHelpers.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/Hosting/FaultCrossfade.h"
#include "Rack/Hosting/HostedPluginInstance.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"
#include "Rack/Hosting/PluginFaultLog.h"
#include "App/AppSettings.h"

#include <gtest/gtest.h>
#include <csignal>

namespace
{
    // A low rate gives each block a long deadline (its duration): a host that is
    // only slow on a loaded machine must not count as late here.
    using NodeID = juce::AudioProcessorGraph::NodeID;
    constexpr double rate = 4410.0;
    // 441 samples at 4410 Hz last 100 ms, and that is the time the host has to answer; at 48000 Hz
    // the same block would leave about 9 ms.
    constexpr int blockSize = 441;

    // Host program, fault handler and the in-process setting are global, not part of an instance.
    // SetUp and TearDown handle the first two; the setting stays as create() last left it, so a
    // test that makes an instance in another way sets it itself.
    struct Isolation : public ::testing::Test
    {
        void SetUp() override
        {
            IsolatingPluginFormat::setHostProgram (juce::File (ZUV_TOOL));
            // The handler holds a pointer to this fixture, which is why TearDown takes it away
            // again. A report adds to both vectors at the same index; tests wait for reports with
            // pumpUntil.
            HostedPluginInstance::setFaultHandler ([this] (HostedPluginInstance&, bool crashed, int count)
            {
                faults.push_back (crashed);
                faultCounts.push_back (count);
            });
        }

        void TearDown() override
        {
            HostedPluginInstance::setFaultHandler ({});
            IsolatingPluginFormat::setHostProgram ({});
        }

        /** The plug-ins of the rack's format that the file holds. */
        juce::PluginDescription describeFile (const juce::String& formatName, const juce::String& file)
        {
            // An unknown format or a file without plug-ins gives an empty description, which a
            // caller can tell by its empty name. A file with several types yields the first. The
            // result is a copy, because the array deletes its descriptions on leaving the scope.
            for (auto* format : env.formats.getFormats())
                if (format->getName() == formatName)
                {
                    juce::OwnedArray<juce::PluginDescription> found;
                    format->findAllTypesForFile (found, file);
                    if (! found.isEmpty())
                        return *found[0];
                }
            return {};
        }

        std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& d, bool isolated)
        {
            // Set right before creation because the choice between a host and this process is made
            // there; instances that exist already stay as they are, so a test can hold one of each
            // kind.
            AppSettings::setPluginsInProcess (! isolated);
            juce::String error;
            auto instance = env.formats.createPluginInstance (d, rate, blockSize, error);
            if (instance != nullptr)
            {
                instance->enableAllBuses();
                instance->prepareToPlay (rate, blockSize);
            }
            return instance;
        }

        /** Runs the signal through in blocks; the output. */
        static juce::AudioBuffer<float> run (juce::AudioProcessor& p, const juce::AudioBuffer<float>& input)
        {
            juce::AudioBuffer<float> output (input);
            juce::MidiBuffer midi;
            for (int start = 0; start < output.getNumSamples(); start += blockSize)
            {
                // Refers to the output's own samples, so processBlock replaces the copied input in
                // place. The last block may be shorter: 1000 samples are run as 441, 441 and 118.
                // The input needs two channels.
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                                juce::jmin (blockSize, output.getNumSamples() - start));
                p.processBlock (block, midi);
            }
            return output;
        }

        /** Lets the message thread deliver what is due until the condition holds (bounded). */
        static bool pumpUntil (std::function<bool()> condition)
        {
            // Gives up after 200 turns of 50 ms, about 10 s. The condition is evaluated again for
            // the return value, so it runs at least twice even when it holds at once; one with
            // side effects must bear that.
            for (int i = 0; i < 200 && ! condition(); ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            return condition();
        }

        RackEnvironment env;
        std::vector<bool> faults;
        std::vector<int> faultCounts;
    };

    struct RealPlugin { const char* format; const char* file; const char* identifier; };
}

TEST_F (Isolation, DebianPluginsSoundTheSameInTheirHostAndKeepTheirState)
{
    const RealPlugin cases[] = {
        { "VST",  "/usr/lib/vst/ZamEQ2-vst.so", "/usr/lib/vst/ZamEQ2-vst.so" },
        { "VST3", "/usr/lib/vst3/ZamComp.vst3", "/usr/lib/vst3/ZamComp.vst3" },
        { "LV2",  "/usr/lib/lv2/ZamTube.lv2",   "urn:zamaudio:ZamTube" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Uses exists() and not existsAsFile(), since VST3 and LV2 plug-ins are bundle folders on
        // Linux. A plug-in that is not installed is passed over without failing the test.
        if (! juce::File (c.file).exists())
            continue;

        auto description = describeFile (c.format, c.identifier);
        ASSERT_TRUE (description.name.isNotEmpty());

        auto local = create (description, false);
        auto hosted = create (description, true);
        ASSERT_NE (local, nullptr);
        ASSERT_NE (hosted, nullptr);
        ASSERT_NE (dynamic_cast<HostedPluginInstance*> (hosted.get()), nullptr);
        EXPECT_EQ (hosted->getName(), local->getName());
        EXPECT_EQ (hosted->getParameters().size(), local->getParameters().size());
        EXPECT_EQ (hosted->getLatencySamples(), local->getLatencySamples());

        // A changed parameter reaches the host; its state carries it back out.
        const int changed = local->getParameters().size() / 2;
        local->getParameters()[changed]->setValue (0.8f);
        hosted->getParameters()[changed]->setValue (0.8f);

        const auto input = testSignal (blockSize * 40, 0.5f, rate);
        const auto want = run (*local, input);
        const auto got = run (*hosted, input);
        EXPECT_LT (maxDifference (want, got), 1.0e-5f);

        juce::MemoryBlock state;
        hosted->getStateInformation (state);
        auto fresh = create (description, true);
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (fresh->getParameters()[changed]->getValue(), 0.8f, 1.0e-3f);
    }
    EXPECT_TRUE (faults.empty());
}

TEST_F (Isolation, AFailingPluginPassesTheDryInputOnAndIsReportedOnce)
{
    struct Case { const char* file; bool crashes; };
    const Case cases[] = {
        { ZUV_CRASH_IN_PROCESS_PLUGIN, true },
        { ZUV_LOOP_IN_PROCESS_PLUGIN, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        faults.clear();
        auto hosted = create (vstDescription (c.file, "Bad"), true);
        ASSERT_NE (hosted, nullptr);
        auto& node = dynamic_cast<HostedPluginInstance&> (*hosted);

        // Works (halves the input) for its first 50 blocks, then fails.
        const auto input = testSignal (blockSize, 0.5f, rate);
        juce::AudioBuffer<float> block;
        // Sample 200 lies beyond the fade, which at 4410 Hz takes about 13 samples for 3 ms. For
        // an input of 0.4 there, 0.2 counts as wet, 0.4 as dry, anything else as lost; of 120
        // blocks 50 must be wet and 70 dry.
        int wetBlocks = 0, lostBlocks = 0;
        for (int i = 0; i < 120; ++i)
        {
            block.makeCopyOf (input);
            juce::MidiBuffer midi;
            hosted->processBlock (block, midi);
            const auto toWet = std::abs (block.getSample (0, 200) - 0.5f * input.getSample (0, 200));
            const auto toDry = std::abs (block.getSample (0, 200) - input.getSample (0, 200));
            if (toWet < 1.0e-6f)
                ++wetBlocks;
            else if (toDry > 1.0e-6f)
                ++lostBlocks;
        }
        EXPECT_EQ (wetBlocks, 50);
        EXPECT_EQ (lostBlocks, 0);   // the rest is the dry input, faded in within each block's first 3 ms
        EXPECT_EQ (block.getSample (1, blockSize - 1), input.getSample (1, blockSize - 1));

        ASSERT_TRUE (pumpUntil ([&] { return ! faults.empty(); }));
        EXPECT_EQ (faults, std::vector<bool> { c.crashes });
        EXPECT_EQ (node.getHealth(), HostedPluginInstance::Health::failed);

        // Restarted, it works again until it fails again, and its faults add up.
        ASSERT_TRUE (node.restart());
        juce::MidiBuffer midi;
        // The restarted host loads the plug-in anew, so its run of 50 good blocks starts over. The
        // comparison can be exact because halving a float of this size loses nothing.
        for (int i = 0; i < 50; ++i)
        {
            block.makeCopyOf (input);
            hosted->processBlock (block, midi);
            ASSERT_EQ (block.getSample (0, 200), 0.5f * input.getSample (0, 200));
        }
        EXPECT_EQ (node.getHealth(), HostedPluginInstance::Health::running);
        // The first of these is the 51st since the restart and brings on the second failure. The
        // block is not refilled, as its content does not matter here.
        for (int i = 0; i < 10; ++i)
            hosted->processBlock (block, midi);
        ASSERT_TRUE (pumpUntil ([&] { return faults.size() == 2; }));
        // The count goes on across restart() and is kept per plug-in: the second case, another
        // file, starts at 1 again. Hence faultCounts is emptied at the end of a case and faults at
        // its start.
        EXPECT_EQ (faultCounts, (std::vector<int> { 1, 2 }));
        EXPECT_EQ (PluginFaultLog::count (node.getDescription()), 2);
        faultCounts.clear();

        node.leaveOut();
        block.makeCopyOf (input);
        hosted->processBlock (block, midi);
        EXPECT_EQ (block.getSample (0, blockSize - 1), input.getSample (0, blockSize - 1));
    }
}

TEST_F (Isolation, ARestartedHostGetsTheLastSavedState)
{
    const juce::File plugin ("/usr/lib/vst/ZamEQ2-vst.so");
    if (! plugin.existsAsFile())
        GTEST_SKIP() << "zam-plugins is not installed (scripts/deps.sh)";

    auto hosted = create (describeFile ("VST", plugin.getFullPathName()), true);
    ASSERT_NE (hosted, nullptr);
    auto& node = dynamic_cast<HostedPluginInstance&> (*hosted);
    hosted->getParameters()[1]->setValue (0.9f);
    const auto input = testSignal (blockSize * 10, 0.5f, rate);
    const auto before = run (*hosted, input);
    juce::MemoryBlock saved;
    // Taken before the kill: this is the state that getStateInformation must still give without a
    // host, and the one the restarted process is expected to have.
    hosted->getStateInformation (saved);

    ::kill (node.getHostProcessId(), SIGKILL);
    // The condition runs a block on each turn as well as checking for a report, so the audio path
    // meets the dead host while the message loop gets time to deliver the fault.
    ASSERT_TRUE (pumpUntil ([&] { run (*hosted, testSignal (blockSize, 0.5f, rate)); return ! faults.empty(); }));
    EXPECT_EQ (faults, std::vector<bool> { true });

    // Saving while the host is gone keeps the state it had.
    juce::MemoryBlock whileDown;
    hosted->getStateInformation (whileDown);
    EXPECT_EQ (whileDown, saved);

    ASSERT_TRUE (node.restart());
    EXPECT_NEAR (hosted->getParameters()[1]->getValue(), 0.9f, 1.0e-3f);
    // The new process has no filter history, just as the first had none before its run, so the two
    // outputs can be compared from the first sample.
    EXPECT_LT (maxDifference (run (*hosted, input), before), 1.0e-5f);
}

TEST_F (Isolation, APluginThatCrashesWhileLoadingIsNotCreated)
{
    // create() is not used here because it keeps the error text to itself. The crash takes place
    // in the host, so this process goes on and gets a null instance with a message.
    AppSettings::setPluginsInProcess (false);
    juce::String error;
    auto instance = env.formats.createPluginInstance (vstDescription (ZUV_CRASH_PLUGIN, "Crash"), rate, blockSize, error);
    EXPECT_EQ (instance, nullptr);
    EXPECT_TRUE (error.isNotEmpty());
}

TEST (FaultCrossfade, GoingDryAndBackHasNoStep)
{
    // A full-scale DC plug-in output against a silent input: the worst step.
    FaultCrossfade fade;
    constexpr double fadeRate = 48000.0;
    fade.prepare (fadeRate);
    juce::AudioBuffer<float> buffer (2, 64);
    const float* silence[2] = { nullptr, nullptr };
    juce::AudioBuffer<float> dry (2, 64);
    dry.clear();
    silence[0] = dry.getReadPointer (0);
    silence[1] = dry.getReadPointer (1);

    std::vector<float> out;
    auto take = [&] { for (int i = 0; i < 64; ++i) out.push_back (buffer.getSample (0, i)); };
    for (int b = 0; b < 4; ++b) { buffer.clear(); buffer.applyGain (0.0f); for (int i = 0; i < 64; ++i) { buffer.setSample (0, i, 1.0f); buffer.setSample (1, i, 1.0f); } fade.wetBlock (buffer, silence, 2); take(); }
    // dryBlock gets just the silent input, as a failed plug-in delivers nothing. To avoid a jump
    // from 1 to 0 the fade has to start from what the earlier wetBlock calls left behind.
    for (int b = 0; b < 8; ++b) { buffer.clear(); fade.dryBlock (buffer); take(); }
    for (int b = 0; b < 8; ++b) { for (int i = 0; i < 64; ++i) { buffer.setSample (0, i, 1.0f); buffer.setSample (1, i, 1.0f); } fade.wetBlock (buffer, silence, 2); take(); }

    // An even ramp between 0 and 1 moves by 1 / (rate * fadeSeconds) per sample; half as much
    // again is allowed. For a fade of 3 ms that is 144 samples and a limit of about 0.0104.
    const float limit = 1.5f / (float) (fadeRate * FaultCrossfade::fadeSeconds);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_LE (std::abs (out[i] - out[i - 1]), limit) << "at sample " << i;
    EXPECT_EQ (out[4 * 64 + 8 * 64 - 1], 0.0f);   // dry by the end of the fade
    EXPECT_EQ (out.back(), 1.0f);                 // and wet again
}

TEST_F (Isolation, AnEffectWithIsolatedPluginsLoadsWhileThePreviousOneStays)
{
    const juce::File plugin ("/usr/lib/vst/ZamEQ2-vst.so");
    if (! plugin.existsAsFile())
        GTEST_SKIP() << "zam-plugins is not installed (scripts/deps.sh)";
    ASSERT_TRUE (plugin.copyFileTo (env.folder.file ("vst/ZamEQ2-vst.so")));
    // The files are written with plug-ins in process; isolation is turned on afterwards, so it is
    // the background load that has to start a host.
    AppSettings::setPluginsInProcess (true);

    // Two effects: a wire, and the equaliser between input and output.
    InternalPluginFormat internal;
    auto effect = [&] (bool withPlugin, const juce::String& name)
    {
        juce::XmlElement root ("FILTERGRAPH");
        root.addChildElement (filterXml (internal.audioInDesc, 1));
        root.addChildElement (filterXml (internal.audioOutDesc, 3));
        // Node 2 gets no connections: the test looks at nodes, callbacks and the graph's file, and
        // runs no audio.
        if (withPlugin)
            root.addChildElement (filterXml (vstDescription ("ZamEQ2-vst.so", "ZamEQ2"), 2));
        auto g = env.makeGraph();
        g->restoreGraphFromXml (root);
        const auto file = env.folder.file ("effect/" + name + ".efx");
        EXPECT_TRUE (g->saveDocument (file).wasOk());
        return file;
    };
    const auto wire = effect (false, "wire"), withEq = effect (true, "eq");
    AppSettings::setPluginsInProcess (false);

    auto graph = env.makeGraph();
    ASSERT_TRUE (graph->loadBuiltInEffect());
    const auto before = nodeIds (graph->getGraph());

    int finished = 0;
    graph->loadInBackground (withEq, [&] (juce::Result r) { EXPECT_TRUE (r.wasOk()); ++finished; });
    EXPECT_EQ (finished, 0);
    EXPECT_EQ (nodeIds (graph->getGraph()), before);   // the previous effect plays on meanwhile
    ASSERT_TRUE (pumpUntil ([&] { return finished == 1; }));
    EXPECT_EQ (nodeIds (graph->getGraph()), (std::vector<juce::uint32> { 1, 2, 3 }));
    EXPECT_NE (dynamic_cast<HostedPluginInstance*> (graph->getGraph().getNodeForId (NodeID (2))->getProcessor()), nullptr);
    EXPECT_EQ (graph->getFile(), withEq);

    // A load started while another is on its way wins; the earlier one is dropped unheard.
    int earlier = 0, later = 0, last = 0;
    graph->loadInBackground (withEq, [&] (juce::Result) { ++earlier; });
    graph->loadInBackground (wire, [&] (juce::Result) { ++later; });   // nothing to start: at once
    EXPECT_EQ (later, 1);
    EXPECT_EQ (nodeIds (graph->getGraph()), (std::vector<juce::uint32> { 1, 3 }));
    // Waiting for this load also gives the earlier one time to report, so finding its counter at 0
    // afterwards points to a dropped load and not to a slow one.
    graph->loadInBackground (withEq, [&] (juce::Result) { ++last; });
    ASSERT_TRUE (pumpUntil ([&] { return last == 1; }));
    EXPECT_EQ (earlier, 0);
    EXPECT_EQ (nodeIds (graph->getGraph()), (std::vector<juce::uint32> { 1, 2, 3 }));
}
