// The graph editor under a real display: box geometry, pins, connecting and
// disconnecting by dragging, bypass, the menus, drops from the plug-in list,
// and a screenshot of the editor with a few connected plug-ins.

#include "RackTestHelpers.h"
#include "RackUiSupport.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/PluginFolders.h"
#include "Rack/SineWaveSynth.h"
#include "Rack/EffectLibrary.h"
#include "Engine/UI/VSTEffectPanel.h"
#include "Rack/UI/DiyEffectPanel.h"
#include "Rack/UI/GraphEditorPanel.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using RackUi::utf8;

namespace
{
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using Panel = GraphEditorPanel;

    /** A stereo effect with a name of our choosing. */
    struct Named final : public juce::AudioProcessor
    {
        // Stereo in and stereo out with no MIDI, so its box gets exactly two input pins and two
        // output pins. The name is the one thing that varies, which lets a test choose how wide
        // the box has to be.
        explicit Named (juce::String n) : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                                         .withOutput ("Output", juce::AudioChannelSet::stereo())),
                                          name (std::move (n)) {}
        const juce::String getName() const override                { return name; }
        void prepareToPlay (double, int) override                   {}
        void releaseResources() override                            {}
        // The empty body leaves the buffer as it came, so the node passes its input on.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override                { return 0.0; }
        bool acceptsMidi() const override                           { return false; }
        bool producesMidi() const override                          { return false; }
        juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
        bool hasEditor() const override                             { return false; }
        int getNumPrograms() override                               { return 1; }
        int getCurrentProgram() override                            { return 0; }
        void setCurrentProgram (int) override                       {}
        const juce::String getProgramName (int) override            { return {}; }
        void changeProgramName (int, const juce::String&) override  {}
        void getStateInformation (juce::MemoryBlock&) override      {}
        void setStateInformation (const void*, int) override        {}
        juce::String name;
    };

    /** A graph, an editor panel in a window, and helpers to place nodes and drive the mouse. */
    struct Editor
    {
        // Builds the parts in the order they depend on each other: the graph from the environment,
        // the panel on the graph, the window round the panel. At 600 by 500 the fractional node
        // positions become easy pixels, for example 0.5, 0.5 is 300, 250.
        Editor()
        {
            graph = env.makeGraph();
            InternalPluginFormat internal;
            juce::OwnedArray<juce::PluginDescription> offered;
            internal.listOfferedTypes (offered);
            // The descriptions are copied by value, because the owned array deletes its own when
            // the constructor ends.
            for (auto* d : offered)
                types.add (*d);
            // The panel works on the lists held here: a type added to the scanned list after this
            // point can still be dropped by its row number.
            panel = std::make_unique<Panel> (*graph, scanned, types);
            window = std::make_unique<RackUi::Window> (*panel, 600, 500);
        }

        // Positions are fractions of the panel's size, not pixels. Updating the panel straight
        // away makes the box exist on return, so box() and pin() can be used without pumping
        // messages first.
        NodeID add (std::unique_ptr<juce::AudioProcessor> p, double x, double y)
        {
            auto node = graph->getGraph().addNode (std::move (p));
            graph->setFilterPosition (node->nodeID, { x, y });
            panel->updateComponents();
            return node->nodeID;
        }

        // Creates the processor from its description at 48 kHz with blocks of 512 samples, then
        // places it through add() like any other node.
        NodeID addInternal (const juce::PluginDescription& d, double x, double y)
        {
            juce::String error;
            return add (env.formats.createPluginInstance (d, 48000.0, 512, error), x, y);
        }

        // The id must belong to a node whose box the panel has already built, because the result
        // of the lookup is dereferenced. The reference lasts only as long as that box does.
        Panel::FilterComponent& box (NodeID id) { return *panel->getComponentForFilter (id); }

        // The side has to be given as well as the channel, since an effect has a channel 0 both
        // among its inputs and among its outputs. MIDI pins are found by the graph's special MIDI
        // channel index.
        Panel::PinComponent& pin (NodeID id, int channel, bool isInput)
        {
            for (auto* p : box (id).getPins())
                if (p->pin.channelIndex == channel && p->isInput == isInput)
                    return *p;
            // There is no pin to refer to, so the exception ends the test and GoogleTest reports
            // it as a failure.
            throw std::runtime_error ("no such pin");
        }

        /** A mouse event at a point of the panel, as the component would receive it. */
        juce::MouseEvent mouse (juce::Component& target, juce::Point<float> inPanel, juce::Point<float> downInPanel)
        {
            // One time serves both as the event's own and as that of the press.
            const auto now = juce::Time::getCurrentTime();
            // Components expect positions in their own coordinates, so both points are converted
            // from the panel's. The last argument says whether the mouse has moved since the
            // press: false for the press itself, true once the two points differ.
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                     target.getLocalPoint (panel.get(), inPanel), juce::ModifierKeys::leftButtonModifier,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                                     target.getLocalPoint (panel.get(), downInPanel), now, 1, inPanel != downInPanel);
        }

        /** Presses on a component at a point, drags to another and releases there. */
        template <typename Target>
        void drag (Target& target, juce::Point<float> from, juce::Point<float> to)
        {
            // All four events go to the component that was pressed, as JUCE does it: that
            // component keeps receiving the drag and the release even when the pointer is over
            // something else. The points are converted anew for each event, so a target that moves
            // during the drag still gets correct ones.
            target.mouseDown (mouse (target, from, from));
            target.mouseDrag (mouse (target, from + (to - from) * 0.5f, from));
            target.mouseDrag (mouse (target, to, from));
            target.mouseUp (mouse (target, to, from));
        }

        // Members are destroyed in reverse order, so the window goes first, then the panel it
        // shows, then the lists and the graph the panel was built on, and the environment last.
        // Keep this order when adding members.
        RackEnvironment env;
        std::unique_ptr<FilterGraph> graph;
        juce::KnownPluginList scanned;
        juce::Array<juce::PluginDescription> types;
        std::unique_ptr<Panel> panel;
        std::unique_ptr<RackUi::Window> window;
    };

    // Adds one letter at a time until the text is at least the minimum wide, so the result may be
    // wider by less than one W. A minimum of zero or less gives an empty name.
    juce::String nameOfWidth (const juce::Font& font, int minimum)
    {
        juce::String name;
        while (font.getStringWidth (name) < minimum)
            name << "W";
        return name;
    }
}

TEST (GraphEditor, BoxSizesAndPinPlaces)
{
    // Declared before the editor, so it is still there while the editor's components are
    // destroyed.
    RackUi::LookAndFeelScope look;
    Editor e;
    const juce::Font boxFont (13.0f, juce::Font::bold);

    const auto shortId = e.add (std::make_unique<Named> ("Echo"), 0.3, 0.3);
    // A text of 400 pixels is well past the 300 at which the name stops widening the box.
    const auto longId = e.add (std::make_unique<Named> (nameOfWidth (boxFont, 400)), 0.5, 0.7);
    const auto synthId = e.addInternal (SineWaveSynth::getPluginDescription(), 0.8, 0.2);

    // A stereo effect: 100 + 44 wide; a name wider than 300 pixels: 16 + 300 + 44 and 100 high.
    auto& small = e.box (shortId);
    EXPECT_EQ (small.getWidth(), 144);
    EXPECT_EQ (small.getHeight(), 60);
    // The position is that of the box's centre: 0.3 of 600 is 180 and 0.3 of 500 is 150.
    EXPECT_EQ (small.getBounds().getCentre(), juce::Point<int> (180, 150));
    EXPECT_EQ (e.box (longId).getWidth(), 360);
    EXPECT_EQ (e.box (longId).getHeight(), 100);

    // Pins: channel c of 2 sits at (c + 1) / 3 of the width, inputs on top, outputs at the bottom.
    EXPECT_EQ (e.pin (shortId, 0, true).getBounds(), juce::Rectangle<int> (40, 0, 16, 16));
    // The box is 144 wide, so the pin centres lie at 48 and 96. Half of a 16 pixel pin is 8, which
    // puts the left edges at 40 and 88.
    EXPECT_EQ (e.pin (shortId, 1, true).getBounds(), juce::Rectangle<int> (88, 0, 16, 16));
    // An output pin ends at the lower edge of the box: 60 - 16 = 44.
    EXPECT_EQ (e.pin (shortId, 0, false).getBounds(), juce::Rectangle<int> (40, 44, 16, 16));
    EXPECT_EQ (e.pin (shortId, 1, false).getTooltip(), "Output: R");
    // Both buttons are 20 high and start at 20, which centres them in a height of 60. The first
    // ends at 116, two pixels before the second begins.
    EXPECT_EQ (small.getSettingsButton().getBounds(), juce::Rectangle<int> (96, 20, 20, 20));
    EXPECT_EQ (small.getBypassButton().getBounds(), juce::Rectangle<int> (118, 20, 20, 20));

    // The synthesiser's MIDI input is its only input pin, in the middle.
    auto& midi = e.pin (synthId, juce::AudioProcessorGraph::midiChannelIndex, true);
    EXPECT_EQ (midi.getTooltip(), "MIDI Input");
    // With a single pin the same rule gives (0 + 1) / 2, half the width.
    EXPECT_EQ (midi.getBounds().getCentreX(), e.box (synthId).getWidth() / 2);
}

TEST (GraphEditor, ConnectingAndDisconnectingByDragging)
{
    RackUi::LookAndFeelScope look;
    Editor e;
    InternalPluginFormat internal;
    // The input node has its pins at the bottom and the output node at the top, so with the nodes
    // at 50 and 450 pixels down the curves run through the free space between them.
    const auto in = e.addInternal (internal.audioInDesc, 0.5, 0.1);
    const auto out = e.addInternal (internal.audioOutDesc, 0.5, 0.9);
    auto& g = e.graph->getGraph();

    // Gives the pin's centre in panel coordinates, which is what drag() takes.
    auto centreOf = [&] (Panel::PinComponent& p) { return e.panel->getPinPos (p.pin, p.isInput); };
    // Both boxes are centred at x = 300, so this point is far to their left and halfway between
    // them in height.
    const juce::Point<float> emptySpace (50.0f, 250.0f);

    // From an output pin to empty space: nothing.
    e.drag (e.pin (in, 0, false), centreOf (e.pin (in, 0, false)), emptySpace);
    EXPECT_TRUE (g.getConnections().empty());
    // The connector that followed the mouse must be gone after the release, even though nothing
    // was connected.
    EXPECT_FALSE (e.panel->isDraggingConnector());

    // Onto an input pin: connected, and a curve shows it.
    e.drag (e.pin (in, 0, false), centreOf (e.pin (in, 0, false)), centreOf (e.pin (out, 0, true)));
    // This drag runs backwards, from an input pin to an output pin. The connection must still be
    // stored with the output as its source, as the second check below shows.
    e.drag (e.pin (out, 1, true), centreOf (e.pin (out, 1, true)), centreOf (e.pin (in, 1, false)));
    ASSERT_EQ (g.getConnections().size(), 2u);
    EXPECT_TRUE (g.isConnected ({ { in, 0 }, { out, 0 } }));
    EXPECT_TRUE (g.isConnected ({ { in, 1 }, { out, 1 } }));
    // The graph has the connections already; the curves appear when the panel is updated.
    e.panel->updateComponents();
    ASSERT_EQ (e.panel->getNumConnectors(), 2);
    auto* curve = e.panel->getComponentForConnection ({ { in, 0 }, { out, 0 } });
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->getLineColour(), juce::Colour (0xff808080));

    // An output pin onto another output pin connects nothing.
    e.drag (e.pin (in, 0, false), centreOf (e.pin (in, 0, false)), centreOf (e.pin (in, 1, false)));
    EXPECT_EQ (g.getConnections().size(), 2u);

    // The curve is hit along its middle, never within 7 pixels of its ends.
    const auto p1 = centreOf (e.pin (in, 0, false)) - curve->getPosition().toFloat();
    // The hit test takes points relative to the curve component, so its position in the panel is
    // subtracted.
    const auto p2 = centreOf (e.pin (out, 0, true)) - curve->getPosition().toFloat();
    const auto middle = (p1 + p2) * 0.5f;
    EXPECT_TRUE (curve->hitTest ((int) middle.x, (int) middle.y));
    // Three pixels from the end of the curve is inside the seven that are left out.
    EXPECT_FALSE (curve->hitTest ((int) p1.x, (int) p1.y + 3));

    // Dragging a curve off and dropping it on empty space leaves the nodes unconnected.
    const auto midInPanel = middle + curve->getPosition().toFloat();
    // The point is converted back, since drag() takes panel coordinates. The curve must not be
    // used after this, because its component goes away with the connection.
    e.drag (*curve, midInPanel, emptySpace);
    EXPECT_FALSE (g.isConnected ({ { in, 0 }, { out, 0 } }));
    EXPECT_TRUE (g.isConnected ({ { in, 1 }, { out, 1 } }));
    // The graph changes at once but the panel follows by message, so the curves are counted only
    // after pumping.
    pumpMessages (100);
    EXPECT_EQ (e.panel->getNumConnectors(), 1);

    // The node menu: "断开所有连接" then "删除".
    e.box (in).performMenuItem (2);
    // Only the second channel's connection was left, and it starts at this node, so no connection
    // remains.
    EXPECT_TRUE (g.getConnections().empty());
    e.box (in).performMenuItem (1);
    EXPECT_EQ (g.getNodeForId (in), nullptr);
    // The box of the deleted node goes with a later message; the output node's box is the one that
    // stays.
    pumpMessages (100);
    EXPECT_EQ (e.panel->getNumFilterComponents(), 1);
}

TEST (GraphEditor, BypassMenusAndDrops)
{
    RackUi::LookAndFeelScope look;
    Editor e;
    InternalPluginFormat internal;
    const auto in = e.addInternal (internal.audioInDesc, 0.5, 0.1);
    const auto reverb = e.add (std::make_unique<Named> ("Echo"), 0.5, 0.5);

    // Bypass: grey button while bypassed, light green again after.
    auto& box = e.box (reverb);
    EXPECT_EQ (box.getBypassColour(), juce::Colour (0xff90ee90));
    // The handler is called directly, so the effect can be checked on the next line. The box tells
    // its buttons apart by the pointer it is given.
    box.buttonClicked (&box.getBypassButton());
    // The bypass state belongs to the graph's node and the colour to the box, so both are checked
    // each time.
    EXPECT_TRUE (e.graph->getGraph().getNodeForId (reverb)->isBypassed());
    EXPECT_EQ (box.getBypassColour(), juce::Colour (0xff808080));
    box.buttonClicked (&box.getBypassButton());
    EXPECT_FALSE (e.graph->getGraph().getNodeForId (reverb)->isBypassed());
    EXPECT_EQ (box.getBypassColour(), juce::Colour (0xff90ee90));

    // The input node is in the graph: its menu item is disabled, the others not.
    const auto menu = e.panel->createInternalTypesMenu();
    // Sorting each item into one of two lists lets the disabled ones be compared as a whole: a
    // second disabled item would fail the test too.
    juce::StringArray enabled, disabled;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        (it.getItem().isEnabled ? enabled : disabled).add (it.getItem().text);
    EXPECT_EQ (disabled, juce::StringArray { utf8 ("麦克风声音 (Internal)") });
    EXPECT_TRUE (enabled.contains (utf8 ("输出到播放或录音 (Internal)")));
    EXPECT_TRUE (enabled.contains (utf8 ("Zuvtone降噪A (Internal)")));
    (void) in;

    // Rows 2 and 5 dragged together add row 2 only; a row that is not there adds nothing.
    for (auto* name : { "A", "B", "C", "D", "E" })
    {
        // Five copies of one plug-in under different names make five separate rows.
        ASSERT_TRUE (testPluginFile().copyFileTo (e.env.folder.file (juce::String ("vst/") + name + ".so")));
        e.scanned.addType (vstDescription (e.env.folder.file (juce::String ("vst/") + name + ".so").getFullPathName(), name));
    }
    // Row numbers count from 1, so row 2 is index 1. The file name is read from the list rather
    // than assumed, since the list decides its own order.
    const auto rowTwo = juce::File (e.scanned.getTypes()[1].fileOrIdentifier).getFileName();
    const auto before = e.graph->getGraph().getNumNodes();
    // There are five rows, so 6 is one past the end.
    EXPECT_FALSE (e.panel->dropPlugin ("6", { 10, 10 }));
    EXPECT_FALSE (e.panel->dropPlugin ("", { 10, 10 }));
    EXPECT_TRUE (e.panel->dropPlugin ("2, 5", { 300, 250 }));
    // The drop returns before the plug-in is in the graph, so the node has to be waited for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return e.graph->getGraph().getNumNodes() == before + 1; }));
    // Gives a second node, if row 5 were added as well, time to arrive before the count is checked
    // again.
    pumpMessages (100);
    EXPECT_EQ (e.graph->getGraph().getNumNodes(), before + 1);
    const auto added = e.graph->getGraph().getNodes().getLast();
    EXPECT_EQ (juce::File (describe (*added).fileOrIdentifier).getFileName(), rowTwo);
    // The drop at 300, 250 in a panel of 600 by 500 is stored as the fractions 0.5, 0.5.
    EXPECT_EQ (e.graph->getFilterPosition (added->nodeID), (juce::Point<double> (0.5, 0.5)));
}

TEST (GraphEditor, ScreenshotsOfTheEditorAndThePluginWindow)
{
    RackUi::LookAndFeelScope look;
    TempProgramFolder folder;
    // The result of copying is not checked: a plug-in that is not installed is simply absent, and
    // the steps below use the number of rows really found. The copies are made before the panel is
    // created, so they are there for its scan.
    for (auto* f : { "/usr/lib/vst/ZamComp-vst.so", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so" })
        juce::File (f).copyFileTo (folder.file ("vst").getChildFile (juce::File (f).getFileName()));
    testPluginFile().copyFileTo (folder.file ("vst/ZuvTestPlugin.so"));

    // The engine page's effect area, with a library of two categories.
    for (auto* path : { "人声/温暖", "人声/明亮 清澈", "搞笑/机器人" })
    {
        const juce::String p = juce::String::fromUTF8 (path);
        // For the first path the category is the part before the slash and the effect file the
        // whole path with .efx added. The category comes first, as the file is written into its
        // folder.
        EffectLibrary::addCategory (p.upToFirstOccurrenceOf ("/", false, false));
        EffectLibrary::folder().getChildFile (p + ".efx").replaceWithText ("x");
        juce::Thread::sleep (10);
    }
    RackUi::Recorder owner;
    VSTEffectPanel effects (nullptr, &owner);
    RackUi::Window window (effects, 980, 560);
    auto& diy = effects.getDiyEffectPanel();
    auto& document = diy.getHostWindow().getGraphDocument();
    // Waits for the scan thread to end and for the button to be enabled again. Scanning loads the
    // plug-ins, hence the limit of a minute.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! document.getPluginList().isThreadRunning()
                                                   && document.getPluginList().getRescanButton().isEnabled(); }, 60000));

    document.newEffect();
    auto& g = diy.getGraph().getGraph();
    // A new effect starts with two nodes, the input and the output; the count after the drops
    // builds on these.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return g.getNumNodes() == 2; }));

    // Message 45 from the editor reaches the engine page's label.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return effects.getCurrentEffectLabel().getText()
                                                       == VSTEffectPanel::effectLabelPrefix() + utf8 ("[新建效果]"); }));
    // Read only after the scan has ended, so the number is final.
    const auto rows = document.getScannedList().getNumTypes();
    // Row numbers start at 1 in a drop. The boxes are spread out for the picture: row 0 lands at
    // 120, 200 and row 1 at 320, 240.
    for (int row = 0; row < rows; ++row)
        document.getGraphPanel()->dropPlugin (juce::String (row + 1), { 120 + 200 * row, 200 + 40 * (row % 2) });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return g.getNumNodes() == 2 + rows; }, 10000));

    // input -> each plug-in in turn -> output
    std::vector<NodeID> chain;
    // The graph's own node order need not be the order of the sound, so the chain is collected in
    // three passes: the input, then the plug-ins, then the output.
    for (auto* n : g.getNodes())
        if (n->getProcessor()->getName() == utf8 ("麦克风声音")) chain.insert (chain.begin(), n->nodeID);
    for (auto* n : g.getNodes())
        if (n->getProcessor()->getName() != utf8 ("麦克风声音") && n->getProcessor()->getName() != utf8 ("输出到播放或录音"))
            chain.push_back (n->nodeID);
    for (auto* n : g.getNodes())
        if (n->getProcessor()->getName() == utf8 ("输出到播放或录音")) chain.push_back (n->nodeID);
    // Joins each node to the next on both channels. Three plug-ins make a chain of five nodes and
    // so eight connections. Writing i + 1 < size keeps an empty chain from wrapping round below
    // zero.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            g.addConnection ({ { chain[i], ch }, { chain[i + 1], ch } });
    effects.getEffectListPanel().getList().getEffectBox().selectRow (0);
    // Lets the window paint the new state before the picture is taken.
    pumpMessages (300);
    RackUi::screenshot ("rack-engine-page-effects.png");

    diy.getHostWindow().showPluginListWindow();
    ASSERT_NE (diy.getHostWindow().getPluginListWindow(), nullptr);
    EXPECT_EQ (diy.getHostWindow().getPluginListWindow()->getName(), "Available Plugins");
    pumpMessages (300);
    RackUi::screenshot ("rack-available-plugins.png");
}
