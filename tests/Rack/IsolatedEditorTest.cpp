// Editors of plug-ins run in host processes: the editor is a window of the
// host, kept above the rack's plug-in window (a transient of it), and an
// editor that crashes ends only its host; the node then passes its input
// through and the fault is reported once.

#include "RackTestHelpers.h"
#include "RackUiSupport.h"
#include "Rack/Hosting/HostedPluginInstance.h"
#include "Rack/Hosting/IsolatingPluginFormat.h"
#include "Rack/UI/PluginWindow.h"
#include "App/AppSettings.h"
#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"

#include <gtest/gtest.h>

namespace
{
    // Runs each test with plug-ins in host processes and collects the faults they report, one
    // entry per fault, true for a crash.
    struct IsolatedEditors : public ::testing::Test
    {
        void SetUp() override
        {
            IsolatingPluginFormat::setHostProgram (juce::File (ZUV_TOOL));
            AppSettings::setPluginsInProcess (false);
            // The handler refers to this fixture, so TearDown() has to remove it before the
            // fixture is destroyed.
            HostedPluginInstance::setFaultHandler ([this] (HostedPluginInstance&, bool crashed, int)
                                                   { faults.push_back (crashed); });
        }

        void TearDown() override
        {
            HostedPluginInstance::setFaultHandler ({});
            IsolatingPluginFormat::setHostProgram ({});
        }

        /** The plug-in as a node of the graph, in its host process. */
        juce::AudioProcessorGraph::Node::Ptr addHosted (FilterGraph& graph, const juce::String& format, const juce::String& id)
        {
            // Looks for the type in the named format only. An empty result means that the plug-in
            // was not found or did not load as a hosted one, and the tests skip such a case.
            for (auto* f : env.formats.getFormats())
                if (f->getName() == format)
                {
                    juce::OwnedArray<juce::PluginDescription> found;
                    f->findAllTypesForFile (found, id);
                    // A file may hold several types, so the identifier must match; a type that is
                    // the only one found is taken even if its identifier is written differently.
                    for (auto* d : found)
                        if (d->fileOrIdentifier == id || found.size() == 1)
                        {
                            juce::String error;
                            auto instance = env.formats.createPluginInstance (*d, 48000.0, 441, error);
                            // A failed load gives a null pointer, which fails this cast as well.
                            // Whoever gets a node back can therefore cast its processor to a
                            // hosted instance.
                            if (dynamic_cast<HostedPluginInstance*> (instance.get()) == nullptr)
                                return {};
                            return graph.getGraph().addNode (std::move (instance));
                        }
                }
            return {};
        }

        /** The window ids the process has on the display. */
        static juce::StringArray windowsOf (int pid)
        {
            return juce::StringArray::fromLines (runCommand ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String (pid), "" }));
        }

        static juce::String transientFor (const juce::String& window)
        {
            // Returns the text xprop prints, in which the caller looks for the id of the owning
            // window in hexadecimal.
            return runCommand ({ "xprop", "-id", window, "WM_TRANSIENT_FOR" });
        }

        RackUi::LookAndFeelScope lf;
        RackEnvironment env;
        std::vector<bool> faults;
    };
}

TEST_F (IsolatedEditors, ADebianEditorOpensInItsHostAboveTheRackWindow)
{
    struct Case { const char* format; const char* id; const char* shot; };
    const Case cases[] = {
        { "VST", "/usr/lib/vst/ZamEQ2-vst.so", "isolated-editor-zameq2.png" },
        { "VST3", "/usr/lib/vst3/ZamComp.vst3", "isolated-editor-zamcomp.png" },
    };

    auto graph = env.makeGraph();
    // Counts the cases that really ran, so that the test is marked as skipped only if none did.
    int shown = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto node = addHosted (*graph, c.format, c.id);
        if (node == nullptr)
            continue;   // not installed (scripts/deps.sh)
        auto& hosted = dynamic_cast<HostedPluginInstance&> (*node->getProcessor());

        auto* window = graph->openPluginWindow (node.get(), PluginWindowType::normal);
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->getPeer(), nullptr);
        // The native handle is the X11 window id. It is written in hexadecimal to match xprop:
        // 62914563 becomes 3c00003.
        const auto ours = juce::String::toHexString ((juce::pointer_sized_int) window->getPeer()->getNativeHandle());

        // Asks for the host's windows anew at each call, since the editor is opened by another
        // process and appears some time later.
        auto above = [&]
        {
            for (auto& w : windowsOf (hosted.getHostProcessId()))
                if (transientFor (w).containsIgnoreCase ("0x" + ours))
                    return true;
            return false;
        };
        EXPECT_TRUE (runMessageLoopUntil (above, 20000)) << "no editor window above window 0x" << ours;

        // Gives the editor half a second to draw itself before the picture.
        pumpMessages (500);
        RackUi::screenshot (c.shot);
        graph->closePluginWindows();
        // The window is closed by the other process, so this takes a while. It is checked before
        // the node is removed, so that the end of the host cannot be what empties the list.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return windowsOf (hosted.getHostProcessId()).isEmpty(); }, 10000));
        graph->getGraph().removeNode (node.get());
        ++shown;
    }
    EXPECT_TRUE (faults.empty());
    if (shown == 0)
        GTEST_SKIP() << "zam-plugins is not installed (scripts/deps.sh)";
}

// x42's OpenGL editors end JUCE's LV2 host with an X error on this system
// (they open in jalv); here that costs only their host process.
TEST_F (IsolatedEditors, AnEditorThatCrashesEndsOnlyItsHost)
{
    struct Case { const char* format; const char* id; };
    const Case cases[] = {
        { "VST", ZUV_CRASHING_EDITOR_PLUGIN },
        { "LV2", "http://gareus.org/oss/lv2/fil4#stereo" },
        { "LV2", "http://gareus.org/oss/lv2/darc#stereo" },
    };

    auto graph = env.makeGraph();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case counts its own faults only.
        faults.clear();
        auto node = addHosted (*graph, c.format, c.id);
        if (node == nullptr)
            continue;   // not installed (scripts/deps.sh)
        auto& hosted = dynamic_cast<HostedPluginInstance&> (*node->getProcessor());

        ASSERT_NE (graph->openPluginWindow (node.get(), PluginWindowType::normal), nullptr);
        // Either outcome ends the wait: a fault was reported, or the editor became visible.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! faults.empty() || ! windowsOf (hosted.getHostProcessId()).isEmpty(); }, 20000));
        // Whether these editors crash depends on the system, so one that opens is closed and the
        // next case is tried.
        if (faults.empty())
        {
            std::cout << c.id << ": the editor opened" << std::endl;
            graph->closePluginWindows();
            graph->getGraph().removeNode (node.get());
            continue;
        }
        // Comparing the whole list checks both that the fault was a crash and that it was reported
        // once.
        EXPECT_EQ (faults, std::vector<bool> { true });
        EXPECT_EQ (hosted.getHealth(), HostedPluginInstance::Health::failed);

        // The node passes its input on; this process goes on.
        juce::AudioBuffer<float> block (2, 441);
        block.clear();
        // Marks the last of the 441 samples, with a value that a float holds exactly.
        block.setSample (0, 440, 0.25f);
        juce::MidiBuffer midi;
        // The same block goes through again and again, so a change made in one pass would be
        // carried into the next. Twenty blocks are 8820 samples, about 184 ms at 48 kHz.
        for (int i = 0; i < 20; ++i)   // past the fade
            hosted.processBlock (block, midi);
        EXPECT_EQ (block.getSample (0, 440), 0.25f);
        graph->closePluginWindows();
        graph->getGraph().removeNode (node.get());
    }
}
