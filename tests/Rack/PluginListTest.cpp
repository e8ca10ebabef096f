// The plug-in list under a real display: scans (out of process) of the
// program's "vst" folder into "plugin-list.xml", plug-ins that crash or hang
// while they are loaded, the dead-man's pedal, and the list file at start-up.

#include "RackTestHelpers.h"
#include "Rack/PluginListFile.h"
#include "Rack/PluginScanner.h"
#include "Rack/UI/plugin_list.h"
#include "Rack/UI/GraphEditorPanel.h"
#include "Rack/InternalPluginFormat.h"
#include "Rack/PluginDragDescription.h"
#include "Rack/RackTexts.h"
#include "RackUiSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    const juce::File zamComp ("/usr/lib/vst/ZamComp-vst.so");
    const juce::File dragonflyRoom ("/usr/lib/lxvst/DragonflyRoomReverb-vst.so");

    juce::File crashPlugin() { return juce::File (ZUV_CRASH_PLUGIN); }
    juce::File hangPlugin()  { return juce::File (ZUV_HANG_PLUGIN); }

    /** A program folder whose scans run the built zuvtool as the child. */
    struct ScanEnvironment
    {
        ScanEnvironment()
        {
            OutOfProcessScanner::setScannerProgram (juce::File (ZUV_TOOL));
            OutOfProcessScanner::setTimeLimitMs (20000);
        }

        juce::File vst (const juce::String& name) const { return folder.file ("vst/" + name); }

        void install (const juce::File& plugin, const juce::String& name = {}) const
        {
            ASSERT_TRUE (plugin.copyFileTo (vst (name.isEmpty() ? plugin.getFileName() : name)));
        }

        /** Waits for message 46 to have been handled: the rescan button is back. */
        static bool waitForScanEnd (plugin_list& panel)
        {
            return runMessageLoopUntil ([&] { return panel.getRescanButton().isEnabled() && ! panel.isThreadRunning(); }, 60000);
        }

        TempProgramFolder folder;
    };

    juce::StringArray namesIn (const juce::KnownPluginList& list)
    {
        juce::StringArray names;
        for (auto& d : list.getTypes())
            names.add (juce::File (d.fileOrIdentifier).getFileName());
        names.sort (true);
        return names;
    }

    bool haveDebianPlugins() { return zamComp.existsAsFile() && dragonflyRoom.existsAsFile(); }
}

TEST (PluginList, FirstOpeningScansTheVstFolderIntoTheListFile)
{
    if (! haveDebianPlugins())
        GTEST_SKIP() << "zam-plugins / dragonfly-reverb-vst are not installed (scripts/deps.sh)";

    ScanEnvironment env;
    env.install (testPluginFile());
    env.install (zamComp);
    env.install (dragonflyRoom);
    env.folder.file ("vst/deeper").createDirectory();
    env.install (zamComp, "deeper/ZamGate-vst.so");   // subfolders are not searched

    juce::KnownPluginList list;
    plugin_list panel (list);
    panel.setSize (150, 400);

    // No list file yet: the scan started by itself.
    EXPECT_EQ (panel.getRescanButton().getButtonText(), utf8 ("正在扫描..."));
    EXPECT_FALSE (panel.getRescanButton().isEnabled());
    EXPECT_FALSE (panel.getListBox().isEnabled());
    EXPECT_TRUE (panel.getImportButton().isEnabled());

    ASSERT_TRUE (ScanEnvironment::waitForScanEnd (panel));
    EXPECT_EQ (panel.getRescanButton().getButtonText(), utf8 ("重新扫描"));
    EXPECT_TRUE (panel.getListBox().isEnabled());
    EXPECT_EQ (panel.getCaption().getText(), utf8 ("VST插件列表:"));

    const juce::StringArray expected { "DragonflyRoomReverb-vst.so", "ZamComp-vst.so", testPluginFile().getFileName() };
    EXPECT_EQ (namesIn (list), expected);
    EXPECT_EQ (panel.getListBox().getModel()->getNumRows(), 3);

    // The file holds what the list holds, and reads back the same.
    juce::KnownPluginList reread;
    ASSERT_TRUE (PluginListFile::read (reread, PluginListFile::listFile()));
    EXPECT_EQ (namesIn (reread), expected);
    for (auto& d : reread.getTypes())
        EXPECT_TRUE (juce::File (d.fileOrIdentifier).isAChildOf (env.folder.file ("vst")));

    // Deleted files leave the list with the next scan.
    ASSERT_TRUE (env.vst ("ZamComp-vst.so").deleteFile());
    ASSERT_TRUE (env.vst ("DragonflyRoomReverb-vst.so").deleteFile());
    panel.buttonClicked (&panel.getRescanButton());
    EXPECT_FALSE (panel.getRescanButton().isEnabled());
    ASSERT_TRUE (ScanEnvironment::waitForScanEnd (panel));
    EXPECT_EQ (namesIn (list), juce::StringArray { testPluginFile().getFileName() });
    ASSERT_TRUE (PluginListFile::read (reread, PluginListFile::listFile()));
    EXPECT_EQ (reread.getNumTypes(), 1);
}

TEST (PluginList, PluginsThatCrashOrHangCostOnlyThemselves)
{
    ScanEnvironment env;
    // Long enough for the good plug-in's scan in a sanitizer build on a busy
    // machine (a scanner process that starts and loads a 150 MB plug-in),
    // which a limit of 1.5 s once cut off as a hang.
    OutOfProcessScanner::setTimeLimitMs (5000);
    env.install (crashPlugin());
    env.install (hangPlugin());
    env.install (testPluginFile());

    juce::KnownPluginList list;
    plugin_list panel (list);
    ASSERT_TRUE (ScanEnvironment::waitForScanEnd (panel));

    // This process is still here, and the scan went on to the good plug-in.
    EXPECT_EQ (namesIn (list), juce::StringArray { testPluginFile().getFileName() });
    juce::StringArray blacklist (list.getBlacklistedFiles());
    blacklist.sort (true);
    EXPECT_EQ (blacklist, (juce::StringArray { env.vst (crashPlugin().getFileName()).getFullPathName(),
                                               env.vst (hangPlugin().getFileName()).getFullPathName() }));
    EXPECT_TRUE (PluginListFile::deadMansPedalFile().loadFileAsString().trim().isEmpty());

    // The blacklist is kept in the list file, so the next run does not load them again.
    const auto xml = juce::parseXML (PluginListFile::listFile());
    ASSERT_NE (xml, nullptr);
    int blacklisted = 0;
    for (auto* e : xml->getChildWithTagNameIterator ("BLACKLISTED"))
        blacklisted += e->getStringAttribute ("id").isNotEmpty() ? 1 : 0;
    EXPECT_EQ (blacklisted, 2);
}

TEST (PluginList, DeadMansPedalBlacklistsTheFileAScanDiedOn)
{
    ScanEnvironment env;
    env.install (testPluginFile());
    env.install (testPluginFile(), "Died.so");

    // A run that died while loading "Died.so" left it in the pedal file.
    ASSERT_TRUE (PluginListFile::deadMansPedalFile().replaceWithText (env.vst ("Died.so").getFullPathName() + "\n"));

    juce::KnownPluginList list;
    plugin_list panel (list);
    ASSERT_TRUE (ScanEnvironment::waitForScanEnd (panel));

    EXPECT_EQ (namesIn (list), juce::StringArray { testPluginFile().getFileName() });
    EXPECT_TRUE (list.getBlacklistedFiles().contains (env.vst ("Died.so").getFullPathName()));
}

TEST (PluginList, AnExistingListFileIsReadNotRescanned)
{
    ScanEnvironment env;
    env.install (testPluginFile());

    juce::KnownPluginList stored;
    stored.addType (vstDescription (env.vst ("Gone.so").getFullPathName(), "Gone"));
    ASSERT_TRUE (PluginListFile::write (stored, PluginListFile::listFile()));

    juce::KnownPluginList list;
    ASSERT_TRUE (PluginListFile::read (list, PluginListFile::listFile()));
    plugin_list panel (list);
    pumpMessages (200);

    EXPECT_FALSE (panel.isThreadRunning());
    EXPECT_EQ (panel.getRescanButton().getButtonText(), utf8 ("重新扫描"));
    EXPECT_EQ (panel.getListBox().getModel()->getNumRows(), 1);

    // A list file that is no list gives an empty list, and no scan either (the file exists).
    ASSERT_TRUE (PluginListFile::listFile().replaceWithText ("<not a list"));
    juce::KnownPluginList broken;
    EXPECT_FALSE (PluginListFile::read (broken, PluginListFile::listFile()));
    EXPECT_EQ (broken.getNumTypes(), 0);
    plugin_list second (broken);
    EXPECT_FALSE (second.isThreadRunning());
}

TEST (PluginList, ImportCopiesIntoVstAndRescans)
{
    ScanEnvironment env;
    const auto outside = env.folder.file ("Downloads/MyPlugin.so");
    outside.getParentDirectory().createDirectory();
    ASSERT_TRUE (testPluginFile().copyFileTo (outside));

    juce::KnownPluginList list;
    plugin_list panel (list);
    ASSERT_TRUE (ScanEnvironment::waitForScanEnd (panel));
    EXPECT_EQ (list.getNumTypes(), 0);

    panel.importFiles ({ outside });
    EXPECT_TRUE (env.vst ("MyPlugin.so").existsAsFile());
    ASSERT_TRUE (ScanEnvironment::waitForScanEnd (panel));
    EXPECT_EQ (namesIn (list), juce::StringArray { "MyPlugin.so" });
}

TEST (PluginList, SearchFormatAndMakerEffectsFirstAndTheBuiltInsAsEntries)
{
    RackUi::LookAndFeelScope look;
    RackEnvironment env;

    // What a scan of Debian's plug-in packages finds, VST 2 and VST3 builds of one plug-in among it.
    juce::KnownPluginList list;
    juce::VSTPluginFormat vst;
    juce::VST3PluginFormat vst3;
    const std::pair<juce::AudioPluginFormat*, const char*> files[] = {
        { &vst, "/usr/lib/vst/ZamComp-vst.so" }, { &vst3, "/usr/lib/vst3/ZamComp.vst3" },
        { &vst, "/usr/lib/vst/lsp-plugins/compressor-mono.so" }, { &vst, "/usr/lib/vst/lsp-plugins/multisampler-x24-do.so" },
    };
    for (auto& [format, file] : files)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, file);
        for (auto* d : found)
            list.addType (*d);
    }
    if (list.getNumTypes() < 4)
        GTEST_SKIP() << "zam-plugins and lsp-plugins-vst are not all installed (scripts/deps.sh)";
    ASSERT_TRUE (PluginListFile::write (list, PluginListFile::listFile()));   // no scan of its own

    InternalPluginFormat internal;
    juce::OwnedArray<juce::PluginDescription> offered;
    internal.listOfferedTypes (offered);
    juce::Array<juce::PluginDescription> builtIns;
    for (auto* d : offered)
        builtIns.add (*d);

    plugin_list panel (list, builtIns);
    RackUi::Window window (panel, 150, 560);
    juce::TooltipWindow tips;
    auto& model = panel.getModel();
    const auto& rows = model.getRows();
    const auto detailOf = [&] (int row) { return PluginListView::detailLine (rows[(size_t) row].description); };
    // The field tells of a change by a posted message: wait for the rows it should give.
    const auto search = [&] (const juce::String& text, int expectedRows)
    {
        panel.getSearchField().setText (text, true);
        return runMessageLoopUntil ([&] { return model.getNumRows() == expectedRows; }, 2000);
    };

    // The built-ins first, as the rack offers them; the sampler (an instrument) left out.
    ASSERT_EQ (model.getNumRows(), builtIns.size() + 3);
    for (int i = 0; i < builtIns.size(); ++i)
        EXPECT_EQ (rows[(size_t) i].description.name, builtIns[i].name);
    for (int i = builtIns.size(); i < model.getNumRows(); ++i)
        EXPECT_EQ (rows[(size_t) i].group, PluginListView::Group::effect) << rows[(size_t) i].description.name;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.isShowing(); }));
    pumpMessages (300);
    RackUi::screenshot ("rack-plugin-list.png");

    panel.getInstrumentsToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (model.getNumRows(), builtIns.size() + 4);
    EXPECT_EQ (rows.back().group, PluginListView::Group::instrument);

    // Two builds of ZamComp: one name, told apart by their formats.
    ASSERT_TRUE (search ("zamcomp", 2));
    EXPECT_EQ (PluginListView::shortName (rows[0].description), PluginListView::shortName (rows[1].description));
    EXPECT_TRUE (detailOf (0).startsWith ("VST2 ")) << detailOf (0);
    EXPECT_TRUE (detailOf (1).startsWith ("VST3 ")) << detailOf (1);
    EXPECT_TRUE (model.getTooltipForRow (1).contains ("/usr/lib/vst3/ZamComp.vst3")) << model.getTooltipForRow (1);
    pumpMessages (300);
    RackUi::screenshot ("rack-plugin-list-search.png");

    // A row dragged names its entry of the scanned list, whatever the filter shows.
    juce::SparseSet<int> second;
    second.addRange ({ 1, 2 });
    const auto description = model.getDragSourceDescription (second).toString();
    EXPECT_EQ (PluginDragDescription::firstRow (description, list.getNumTypes()), rows[1].index);

    // A built-in dragged onto the editor is added once.
    ASSERT_TRUE (search (builtIns[2].name, 1));
    juce::SparseSet<int> first;
    first.addRange ({ 0, 1 });
    const auto builtInDrag = model.getDragSourceDescription (first).toString();
    auto graph = env.makeGraph();
    GraphEditorPanel editor (*graph, list, builtIns);
    editor.setSize (400, 300);
    EXPECT_TRUE (editor.dropPlugin (builtInDrag, { 100, 100 }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return graph->getGraph().getNumNodes() == 1; }));
    EXPECT_EQ (graph->getGraph().getNode (0)->getProcessor()->getName(), builtIns[2].name);
    EXPECT_FALSE (editor.dropPlugin (builtInDrag, { 200, 100 }));

    EXPECT_TRUE (search ("no such plug-in", 0));
}
