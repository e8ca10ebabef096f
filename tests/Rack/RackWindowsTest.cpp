// The rack's windows under a real display: the de-noise editors driving the
// outside plug-in, plug-in windows reopened from an effect file, and the
// warning when a plug-in cannot be created.

#include "RackTestHelpers.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/ManipulatorFilter.h"
#include "Rack/OutsideProcessors.h"
#include "Rack/PurifyFilter1.h"
#include "Rack/PurifyFilter2.h"
#include "Rack/UI/DenoiseEditorA.h"
#include "Rack/UI/DenoiseEditorB.h"
#include "Rack/UI/PluginWindow.h"
#include "App/UI/ZuvLookAndFeel.h"
#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
    using NodeID = juce::AudioProcessorGraph::NodeID;

    // Looks only at the direct children and compares the whole text, so a label inside a nested
    // component, or one that differs by a single character, gives nullptr. The first match in
    // child order is returned and stays owned by its parent.
    juce::Label* findLabel (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
                return label;
        return nullptr;
    }

    // Captures the whole root window, so whatever lies on top is in the picture and its pixel
    // coordinates are screen coordinates; the moved-editor check relies on that. The command's
    // result is dropped, so a failed capture does not fail a test here.
    void screenshot (const juce::String& name)
    {
        const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        runCommand ({ "import", "-window", "root", folder.getChildFile (name).getFullPathName() });
    }

    // Declared first in a test so that it is destroyed last, after the windows that draw with it.
    // The destructor clears the default while the member it points to still exists.
    struct LookAndFeelScope
    {
        LookAndFeelScope()  { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~LookAndFeelScope() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        ZuvLookAndFeel look;
    };
}

TEST (RackWindows, DenoiseEditorDrivesTheOutsideDenoiser)
{
    LookAndFeelScope lf;
    RackEnvironment env;
    installOutsidePlugins (env.folder);
    loadOutsideProcessors (env.formats);
    auto* a = OutsideProcessors::denoiserA();
    auto* b = OutsideProcessors::denoiserB();
    ASSERT_NE (a, nullptr);
    // Set on the plug-in before any editor exists, so the slider value checked further down can
    // only have been read from the plug-in.
    OutsideProcessors::setParameter (*a, 6, 0.2f);

    auto graph = env.makeGraph();
    auto node = graph->getGraph().addNode (std::make_unique<PurifyFilter1> (PurifyFilter1::getPluginDescription()));
    auto* window = graph->openPluginWindow (node.get(), PluginWindowType::normal);
    ASSERT_NE (window, nullptr);
    // One window per node and type: asking again returns the window already open instead of making
    // a second one.
    EXPECT_EQ (graph->openPluginWindow (node.get(), PluginWindowType::normal), window);
    auto* editor = dynamic_cast<DenoiseEditorA*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 250);
    EXPECT_EQ (editor->getBounds().getHeight(), 130);

    auto* thresholdLabel = findLabel (*editor, juce::String::fromUTF8 ("阈值:"));
    auto* strengthLabel = findLabel (*editor, juce::String::fromUTF8 ("强度:"));
    auto* note = findLabel (*editor, juce::String::fromUTF8 ("(数值越大,降噪效果越好,但是音质损失也越大)"));
    ASSERT_TRUE (thresholdLabel != nullptr && strengthLabel != nullptr && note != nullptr);
    EXPECT_EQ (thresholdLabel->getBounds(), juce::Rectangle<int> (10, 10, 40, 30));
    EXPECT_EQ (strengthLabel->getBounds(), juce::Rectangle<int> (10, 50, 40, 30));
    EXPECT_EQ (editor->getThresholdSlider().getBounds(), juce::Rectangle<int> (50, 10, 180, 30));
    EXPECT_EQ (editor->getStrengthSlider().getBounds(), juce::Rectangle<int> (50, 50, 180, 30));
    EXPECT_EQ (note->getBounds(), juce::Rectangle<int> (10, 90, 230, 20));
    EXPECT_EQ (note->findColour (juce::Label::textColourId), juce::Colour (0xff808080));

    // The sliders show the plug-in's 0 to 1 values as percentages: the 0.2 set above reads as 20,
    // and parameter 7, which nothing has changed yet, stands at 1.0 and reads as 100.
    EXPECT_EQ (editor->getThresholdSlider().getValue(), 20.0);
    EXPECT_EQ (editor->getStrengthSlider().getValue(), 100.0);

    pumpMessages (300);
    screenshot ("rack-denoise-editor.png");

    // A synchronous notification runs the slider's listeners before setValue returns, so the
    // parameter can be read on the next line without running the message loop. 35 divided by 100
    // is the 0.35 expected.
    editor->getStrengthSlider().setValue (35.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (a, 7, -1.0f), 0.35f);
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (b, 7, -1.0f), 1.0f) << "editor A drives instance A only";
    editor->getThresholdSlider().setValue (60.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (a, 6, -1.0f), 0.6f);

    // The open flag is a property of the node, not of the window, so it can still be read after
    // the window has closed. The window pointer is not used again after closeButtonPressed.
    EXPECT_TRUE (node->properties[getOpenProp (PluginWindowType::normal)]);
    window->closeButtonPressed();
    EXPECT_EQ (graph->getNumOpenPluginWindows(), 0);
    EXPECT_FALSE (node->properties[getOpenProp (PluginWindowType::normal)]);

    // Editor B drives instance B.
    PurifyFilter2 wrapperB (PurifyFilter2::getPluginDescription());
    // Built straight on a local wrapper, without a graph or a window. The wrapper is declared
    // first and so outlives the editor. Instance A must still hold the 0.35 from above, while B
    // takes 10 / 100 = 0.1.
    DenoiseEditorB editorB (wrapperB);
    editorB.getStrengthSlider().setValue (10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (b, 7, -1.0f), 0.1f);
    EXPECT_FLOAT_EQ (OutsideProcessors::getParameter (a, 7, -1.0f), 0.35f);
}

TEST (RackWindows, DenoiseEditorWithoutThePlugin)
{
    RackEnvironment env;
    // No outside plug-ins were installed into this folder first, so the editor below has no
    // instance to read and both its sliders stand at 100.
    loadOutsideProcessors (env.formats);
    PurifyFilter1 wrapper (PurifyFilter1::getPluginDescription());
    DenoiseEditorA editor (wrapper);
    EXPECT_EQ (editor.getThresholdSlider().getValue(), 100.0);
    EXPECT_EQ (editor.getStrengthSlider().getValue(), 100.0);
    editor.getStrengthSlider().setValue (35.0, juce::sendNotificationSync);   // changes nothing, no crash
}

TEST (RackWindows, WindowsReopenFromTheEffectFile)
{
    LookAndFeelScope lf;
    RackEnvironment env;
    // The file name must match the one in the description below, because that is how the restored
    // graph finds the plug-in.
    testPluginFile().copyFileTo (env.folder.file ("vst/Gain.so"));

    InternalPluginFormat internal;
    juce::XmlElement root ("FILTERGRAPH");
    root.addChildElement (filterXml (internal.audioInDesc, 1));
    auto* plugin = filterXml (vstDescription ("Gain.so", "ZuvTestPlugin"), 2);
    // Position and open flag are stored separately for each window type. Only the generic window
    // is marked open, so restoring must open exactly one window although both types have a saved
    // position.
    plugin->setAttribute ("uiLastX_Normal", 10);
    plugin->setAttribute ("uiLastY_Normal", 10);
    plugin->setAttribute ("uiopen_Normal", 0);
    plugin->setAttribute ("uiLastX_Generic", 300);
    plugin->setAttribute ("uiLastY_Generic", 200);
    plugin->setAttribute ("uiopen_Generic", 1);
    root.addChildElement (plugin);

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (root);
    ASSERT_EQ (graph->getGraph().getNumNodes(), 2);
    ASSERT_EQ (graph->getNumOpenPluginWindows(), 1);

    // The graph's own nodes have no window.
    EXPECT_EQ (graph->openPluginWindow (graph->getGraph().getNodeForId (NodeID (1)), PluginWindowType::normal), nullptr);

    // The window is looked up by its title on the display, where it may appear some time after the
    // graph counts it as open, hence the wait.
    ASSERT_TRUE (runMessageLoopUntil ([] { return findWindows ("ZuvTestPlugin", true).size() == 1; }));
    pumpMessages (300);
    screenshot ("rack-plugin-window.png");

    // Saving writes the open window back; a blank effect closes it.
    const auto written = graph->buildGraphXml();
    // The filters are written in the order they were restored: child 0 is the audio input, child 1
    // the plug-in.
    auto* filter = written->getChildElement (1);
    EXPECT_EQ (filter->getStringAttribute ("uiopen_Generic"), "1");
    EXPECT_EQ (filter->getStringAttribute ("uiopen_Normal"), "0");

    graph->createBlankEffect();
    EXPECT_EQ (graph->getNumOpenPluginWindows(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph->getGraph().getNumNodes() == 2; }));
}

TEST (RackWindows, WideEditorsOpenWhollyOnTheScreenNearTheProgramsWindow)
{
    LookAndFeelScope lf;
    RackEnvironment env;
    // A user's first start of LSP's plug-ins: they open a notice with their editor.
    const auto config = env.folder.file ("config");
    // HOME belongs to the whole process, so the old value is kept and put back after the loop. An
    // empty value is taken to mean that it was not set, and HOME is then removed again.
    const auto configBefore = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", config.getFullPathName().toRawUTF8(), 1);

    // The program's window towards the right of the screen, where a wide
    // editor centred over it would run off the edge.
    juce::Component content;
    juce::DocumentWindow program ("Zuvtone", juce::Colours::grey, 0);
    program.setContentNonOwned (&content, false);
    // Spans x from 760 to 1240 with its centre at 1000. A 922 pixel wide editor centred there
    // would end at 1461, beyond a screen 1280 pixels wide.
    program.setBounds (760, 300, 480, 360);
    program.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return program.isShowing(); }));

    struct Case { const char* format; const char* id; };
    const Case cases[] = {
        { "VST", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so" },
        { "LV2", "http://lsp-plug.in/plugins/lv2/compressor_stereo" },
        { "VST", "/usr/lib/vst/lsp-plugins/mb-compressor-stereo.so" },
    };
    // Counts the cases that really ran, so that a machine with none of these plug-ins reports the
    // test as skipped and not as passed.
    int opened = 0;
    for (auto& c : cases)
    {
        juce::PluginDescription d;
        d.pluginFormatName = c.format;
        d.fileOrIdentifier = c.id;
        juce::String error;
        auto instance = env.formats.createPluginInstance (d, 48000.0, 512, error);
        if (instance == nullptr)
            continue;   // that Debian package is not installed here

        const auto name = juce::File (c.id).getFileNameWithoutExtension();
        auto graph = env.makeGraph();
        auto node = graph->getGraph().addNode (std::move (instance));
        // This call opens and places the window. The openPluginWindow call below then only returns
        // it, since one is already open for this node and type.
        graph->showPluginWindow (node.get(), PluginWindowType::normal);
        ASSERT_EQ (graph->getNumOpenPluginWindows(), 1) << c.id;
        auto* window = graph->openPluginWindow (node.get(), PluginWindowType::normal);
        // Some editors take their size only once they are shown.
        runMessageLoopUntil ([&] { return window->getWidth() > 600; }, 3000);
        pumpMessages (300);

        // The user area leaves out panels and docks, so the editor has to clear those as well as
        // the screen's edges. The display is the one the program's window is on.
        const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect (program.getBounds())->userArea;
        const auto bounds = window->getScreenBounds();
        EXPECT_TRUE (area.contains (bounds)) << c.id << ": " << bounds.toString() << " in " << area.toString();
        EXPECT_TRUE (bounds.intersects (program.getBounds())) << c.id << ": " << bounds.toString();
        EXPECT_GT (bounds.getWidth(), 600) << c.id;
        screenshot ("rack-editor-" + name + ".png");

        // A window the plug-in opened while its editor was made (LSP's notice
        // after an update) is above the editor, not hidden behind it.
        const auto stacking = runCommand ({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" }) + ",";
        // The list runs from the bottom window to the top one, so a larger index means higher in
        // the stack. The comma is part of the search so that 0x1a is not found inside 0x1ab; the
        // one appended to the list lets its last entry match too.
        const auto position = [&] (juce::int64 id) { return stacking.indexOf ("0x" + juce::String::toHexString (id) + ","); };
        for (auto& other : findWindows ("Update notification", true))
            EXPECT_GT (position (other.getLargeIntValue()), position ((juce::int64) (juce::pointer_sized_int) window->getWindowHandle()))
                << c.id;

        // Moved, the editor is painted where it went (not left blank).
        window->setTopLeftPosition (window->getX() - 150, window->getY() + 40);
        // Gives the plug-in time to repaint at the new place before the screen is captured.
        pumpMessages (700);
        // Must name the same folder that screenshot() writes to, since only the file name is
        // passed on and the picture is then loaded from here.
        const auto shot = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots/rack-editor-moved-" + name + ".png");
        screenshot (shot.getFileName());
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        ASSERT_TRUE (image.isValid());
        // Each third of it, the right one too (a part that was once off the screen stayed white).
        auto editorArea = window->getContentComponent()->getScreenBounds().reduced (20);
        // Taken before the loop because removeFromLeft shrinks the area. With 882 pixels each part
        // is 294 wide; dividing the remainder inside the loop would make the second part only 196.
        const auto thirdWidth = editorArea.getWidth() / 3;
        for (int third = 0; third < 3; ++third)
        {
            const auto part = editorArea.removeFromLeft (thirdWidth);
            // Samples every fifth pixel in both directions. An unpainted part has one flat colour,
            // so more than ten different ones show that something was drawn there.
            std::set<juce::uint32> colours;
            for (int y = part.getY(); y < part.getBottom(); y += 5)
                for (int x = part.getX(); x < part.getRight(); x += 5)
                    colours.insert (image.getPixelAt (x, y).getARGB());
            EXPECT_GT (colours.size(), 10u) << c.id << ": part " << third << " of the moved editor is blank";
        }

        window->closeButtonPressed();
        ++opened;
    }
    // The content is a local that the window does not own, so it is detached here and not deleted.
    program.clearContentComponent();
    if (configBefore.isEmpty())
        ::unsetenv ("HOME");
    else
        ::setenv ("HOME", configBefore.toRawUTF8(), 1);
    if (opened == 0)
        GTEST_SKIP() << "no wide Debian plug-in editor installed (scripts/deps.sh)";
}

TEST (RackWindows, EditorPlacementKeepsTheWindowOnTheScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1280, 1024);
    struct Case { const char* what; juce::Rectangle<int> window, program, expected; };
    const Case cases[] = {
        { "centred over the program", { 0, 0, 400, 300 }, { 100, 100, 600, 500 }, { 200, 200, 400, 300 } },
        { "past the right edge",      { 0, 0, 922, 500 }, { 800, 300, 400, 300 }, { 358, 200, 922, 500 } },
        { "past the top left",        { 0, 0, 600, 400 }, { -100, -50, 200, 100 }, { 0, 0, 600, 400 } },
        { "larger than the screen",   { 0, 0, 1500, 1100 }, { 100, 100, 600, 500 }, { 0, 0, 1280, 1024 } },
        { "no program window",        { 0, 0, 400, 300 }, {}, { 440, 362, 400, 300 } },
    };
    // The window is centred on the program, then pushed back onto the screen. For "past the right
    // edge" the program's centre is (1000, 450), which gives x = 1000 - 461 = 539; that would end
    // at 1461, so x becomes 1280 - 922 = 358. An oversized window is cut to the screen, and an
    // empty program rectangle centres on the screen: (1280 - 400) / 2 = 440.
    for (auto& c : cases)
        EXPECT_EQ (PluginWindow::placeNear (c.window, c.program, screen), c.expected) << c.what;
}

TEST (RackWindows, FailedAddShowsAWarning)
{
    RackEnvironment env;
    auto graph = env.makeGraph();
    // Nothing was copied to this path, so creating the plug-in has to fail.
    graph->addPlugin (vstDescription (env.folder.file ("vst/Missing.so").getFullPathName()), { 0.5, 0.5 });

    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        // Index 0 is the frontmost modal component. Until there is one this is null, the cast then
        // gives null as well, and the wait goes on.
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        alert = dynamic_cast<juce::AlertWindow*> (modal);
        return alert != nullptr;
    }));
    EXPECT_EQ (alert->getName(), "Couldn't create filter");
    // Ends the modal state as a button press would. The messages pumped next let the dialog finish
    // closing, and the pointer is not used after that.
    alert->exitModalState (0);
    pumpMessages (50);
    EXPECT_EQ (graph->getGraph().getNumNodes(), 0);
}

TEST (RackWindows, OurVoiceChangerShowsItsChineseEditorInTheRack)
{
    // The voice-changer module as the build ships it, as the program loads it.
    LookAndFeelScope lf;
    RackEnvironment env;
    // The file has to be in place under the name the loader expects before loadOutsideProcessors
    // runs.
    ASSERT_TRUE (juce::File (ZUV_VOICE_CHANGER_PLUGIN).copyFileTo (env.folder.file ("comps/" + OutsideProcessors::voiceChangerFileName())));
    loadOutsideProcessors (env.formats);
    auto* changer = OutsideProcessors::voiceChanger();
    ASSERT_NE (changer, nullptr);
    EXPECT_EQ (changer->getName(), "ZuvVoiceChanger");

    auto graph = env.makeGraph();
    auto node = graph->getGraph().addNode (std::make_unique<ManipulatorFilter> (ManipulatorFilter::getPluginDescription()));
    auto* window = graph->openPluginWindow (node.get(), PluginWindowType::normal);
    ASSERT_NE (window, nullptr);
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    // The node in the graph is a ManipulatorFilter, yet the editor shown must belong to the
    // outside instance.
    EXPECT_EQ (&editor->processor, changer);
    EXPECT_EQ (editor->getWidth(), 380);
    EXPECT_EQ (editor->getHeight(), 280);

    // A program chosen through the host reaches the plug-in (and its list).
    changer->setCurrentProgram (3);   // 童声
    EXPECT_EQ (changer->getCurrentProgram(), 3);
    // Parameter values are normalised to 0 to 1, so this checks that the program moved the first
    // parameter into its upper half.
    EXPECT_GT (changer->getParameters()[0]->getValue(), 0.5f);
    pumpMessages (600);
    // The capture takes the whole screen, so the window has to be on top; false leaves the
    // keyboard focus alone.
    window->toFront (false);
    pumpMessages (300);
    screenshot ("voice-changer-editor.png");

    window->closeButtonPressed();
    EXPECT_EQ (changer->getActiveEditor(), nullptr);
}

TEST (RackWindows, VoiceChangerShowsTheOutsidePluginsOwnEditor)
{
    LookAndFeelScope lf;
    RackEnvironment env;
    installOutsidePlugins (env.folder);
    loadOutsideProcessors (env.formats);
    auto* changer = OutsideProcessors::voiceChanger();
    ASSERT_NE (changer, nullptr);

    auto graph = env.makeGraph();
    auto node = graph->getGraph().addNode (std::make_unique<ManipulatorFilter> (ManipulatorFilter::getPluginDescription()));

    // Opened, closed and opened again: the editor belongs to the outside
    // instance, and neither processor keeps a dangling pointer to it.
    for (int round = 0; round < 2; ++round)
    {
        auto* window = graph->openPluginWindow (node.get(), PluginWindowType::normal);
        ASSERT_NE (window, nullptr);
        auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (&editor->processor, changer);
        // While the window is open, the node's own processor and the outside instance share one
        // editor. Closing has to clear the pointer in both, or the second round would be handed a
        // deleted editor.
        EXPECT_EQ (node->getProcessor()->getActiveEditor(), editor);
        pumpMessages (200);

        window->closeButtonPressed();
        EXPECT_EQ (node->getProcessor()->getActiveEditor(), nullptr);
        EXPECT_EQ (changer->getActiveEditor(), nullptr);
    }
}
