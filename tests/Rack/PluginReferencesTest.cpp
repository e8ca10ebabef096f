// How plug-ins are named in effect files and in drags, without a display:
// references that do not depend on this machine's folders, paths that would
// lead elsewhere, the plug-in list file, and the drag description.

#include "RackTestHelpers.h"
#include "Rack/PluginDragDescription.h"
#include "Rack/PluginFolders.h"
#include "Rack/PluginListFile.h"
#include "Rack/PluginListView.h"
#include "Rack/InternalPluginFormat.h"

#include <gtest/gtest.h>

// Runs stored names, drag texts, plug-in descriptions and list files through the rack's helpers
// and compares the results with written-out expectations, mostly in tables. Cases that touch files
// create a temporary program folder first, because its "vst" folder is where stored names are
// looked up and scans begin. Cases that need system plug-ins pass over what is not installed, so
// the results hold on a bare machine too. The last case puts the pieces together by restoring a
// whole effect in which some plug-ins are missing.
TEST (PluginReferences, StoredPluginsAreFoundByNameOnThisMachine)
{
    TempProgramFolder folder;
    ASSERT_TRUE (testPluginFile().copyFileTo (folder.file ("vst/Mine.so")));
    const auto vst = [&] (const char* name) { return folder.file (juce::String ("vst/") + name).getFullPathName(); };

    // "resolved" is what fileOrIdentifier must hold after the call, on failure as well:
    // NotInstalled.so is not found, yet its path now points into the program's folder, while ".."
    // and the empty name stay as they were.
    struct Case { const char* format; juce::String stored; bool found; juce::String resolved; };
    const Case cases[] = {
        // The program's own folder first, whatever folder the writer had.
        { "VST",      "D:\\some\\where\\Mine.so",              true,  vst ("Mine.so") },
        { "VST",      "/home/someone/.vst/Mine.dll",           true,  vst ("Mine.so") },
        // A system plug-in is found where this machine installed it.
        { "VST",      "/opt/elsewhere/ZamComp-vst.so",         true,  "/usr/lib/vst/ZamComp-vst.so" },
        { "VST",      "C:\\x\\DragonflyRoomReverb-vst.so",     true,  "/usr/lib/lxvst/DragonflyRoomReverb-vst.so" },
        { "VST3",     "/somewhere/ZamComp.vst3",               true,  "/usr/lib/vst3/ZamComp.vst3" },
        // Vendors that install into a folder of their own below a system folder.
        { "VST",      "C:\\VstPlugins\\mb-compressor-stereo.so", true, "/usr/lib/vst/lsp-plugins/mb-compressor-stereo.so" },
        { "VST",      "/usr/lib/vst/lsp-plugins/compressor-mono.so", true, "/usr/lib/vst/lsp-plugins/compressor-mono.so" },
        // Missing: left out, and never a path the file made up.
        { "VST",      "/usr/lib/vst/NotInstalled.so",          false, vst ("NotInstalled.so") },
        { "VST",      "..",                                    false, ".." },
        { "VST",      "",                                      false, "" },
        { "VST3",     "/a/..",                                 false, "/a/.." },
        // Identifiers the formats look up themselves.
        { "LV2",      "urn:zamaudio:ZamComp",                  true,  "urn:zamaudio:ZamComp" },
        { "Internal", "Reverb:",                               true,  "Reverb:" },
        { "AU",       "/usr/lib/vst/ZamComp-vst.so",           false, "/usr/lib/vst/ZamComp-vst.so" },
    };

    for (auto& c : cases)
    {
        juce::PluginDescription d;
        d.pluginFormatName = c.format;
        d.fileOrIdentifier = c.stored;

        // Only expectations below /usr/ depend on installed packages. NotInstalled.so is stored
        // with such a path but expected in the temporary folder, so it is checked on every
        // machine. exists() is used because a VST3 plug-in can be a folder.
        const bool systemCase = c.resolved.startsWith ("/usr/");
        if (systemCase && ! juce::File (c.resolved).exists())
            continue;   // that Debian plug-in is not installed here

        // The call rewrites d in place, so the identifier is compared after it. For
        // "/home/someone/.vst/Mine.dll" the folder is dropped and the ending exchanged, which
        // gives Mine.so in the program's "vst" folder.
        EXPECT_EQ (PluginFolders::resolveStoredPlugin (d), c.found) << c.format << " " << c.stored;
        EXPECT_EQ (d.fileOrIdentifier, c.resolved) << c.format << " " << c.stored;
    }
}

// Uses the formats' own search as the source of truth: each file it finds is stored in two
// spellings, and both must lead back to exactly that path.
TEST (PluginReferences, EveryPluginASystemScanFindsIsFoundAgainFromItsStoredName)
{
    TempProgramFolder folder;
    juce::VSTPluginFormat vst;
    juce::VST3PluginFormat vst3;
    int checked = 0;

    // The casts give both elements one type; a braced list of two different pointer types would
    // not compile here.
    for (juce::AudioPluginFormat* format : { (juce::AudioPluginFormat*) &vst, (juce::AudioPluginFormat*) &vst3 })
    {
        juce::FileSearchPath path;
        for (auto& f : PluginFolders::systemFolders (format->getName()))
            if (f.isDirectory())
                path.add (f);

        // The search is recursive, so plug-ins in vendors' subfolders are covered too. The Windows
        // spelling keeps nothing but the file name, so this relies on names being unique within a
        // format: two equal names would resolve to one path and could not both match.
        for (auto& file : format->searchPathsForPlugins (path, true, false))
        {
            // Stored as this machine wrote it, and as a Windows machine would.
            for (auto stored : { file, "C:\\Plugins\\" + juce::File (file).getFileName() })
            {
                juce::PluginDescription d;
                d.pluginFormatName = format->getName();
                d.fileOrIdentifier = stored;
                EXPECT_TRUE (PluginFolders::resolveStoredPlugin (d)) << stored;
                EXPECT_EQ (d.fileOrIdentifier, file) << stored;
            }
            ++checked;
        }
    }

    // Without this, a machine with no plug-ins would report a pass although the loops had compared
    // nothing.
    if (checked == 0)
        GTEST_SKIP() << "no system VST 2 or VST3 plug-ins installed";
}

TEST (PluginReferences, SystemFoldersAreOfferedUnlessSwitchedOff)
{
    TempProgramFolder folder;
    // The variable belongs to the whole process, so a value found here is put back at the end for
    // the tests that run later.
    const auto before = juce::SystemStats::getEnvironmentVariable ("ZUV_SYSTEM_PLUGINS", {});

    ::setenv ("ZUV_SYSTEM_PLUGINS", "0", 1);
    auto folders = PluginFolders::foldersToScan();
    // Stops the test on any other count, since the next lines read folders[0].
    ASSERT_EQ (folders.size(), 1u);
    EXPECT_EQ (folders[0].formatName, "VST");
    EXPECT_EQ (folders[0].path[0], folder.file ("vst"));
    EXPECT_FALSE (folders[0].recursive);

    ::unsetenv ("ZUV_SYSTEM_PLUGINS");
    // Read again after the change, as the list returned earlier does not follow the environment.
    // Each path becomes one text with its format in front, such as "VST3 /usr/lib/vst3", so a
    // folder offered under the wrong format fails as well.
    folders = PluginFolders::foldersToScan();
    juce::StringArray seen;
    for (auto& f : folders)
        for (int i = 0; i < f.path.getNumPaths(); ++i)
            seen.add (f.formatName + " " + f.path[i].getFullPathName());

    // The part after the first space is the folder; one that does not exist on this machine is not
    // demanded.
    for (auto* expected : { "VST /usr/lib/vst", "VST /usr/lib/lxvst", "VST3 /usr/lib/vst3", "LV2 /usr/lib/lv2" })
        if (juce::File (juce::String (expected).fromFirstOccurrenceOf (" ", false, false)).isDirectory())
            EXPECT_TRUE (seen.contains (expected)) << expected;

    if (before.isNotEmpty())
        ::setenv ("ZUV_SYSTEM_PLUGINS", before.toRawUTF8(), 1);
}

// Rows count from 0 in the program and from 1 in the text, so row 2 travels as "3" and comes back
// as 2.
TEST (PluginReferences, DragDescriptionNamesRowsAndADropTakesTheFirst)
{
    EXPECT_EQ (PluginDragDescription::format ({ 2 }), "3");
    EXPECT_EQ (PluginDragDescription::format ({ 1, 4 }), "2, 5");

    // An empty row means that the drop is refused. "2, 5" with 5 rows gives 2 - 1 = 1. "6, 1"
    // gives nothing: the first number is out of range and the second is not tried instead. The
    // twenty-digit number must be refused too, not wrapped into a valid row.
    struct Case { const char* text; int numRows; std::optional<int> row; };
    const Case cases[] = {
        { "2, 5", 5, 1 },  { "3", 3, 2 },   { " 1 ,2", 2, 0 },
        { "6, 1", 5, {} }, { "0", 5, {} },  { "-1", 5, {} },  { "", 5, {} },
        { "x", 5, {} },    { "2.5", 5, {} }, { "99999999999999999999", 5, {} }, { "1", 0, {} },
    };
    for (auto& c : cases)
        EXPECT_EQ (PluginDragDescription::firstRow (c.text, c.numRows), c.row) << c.text;

    // Built-in processors travel as "i" and their number; a drop takes the first item only.
    EXPECT_EQ (PluginDragDescription::formatItems ({ { true, 1 }, { false, 4 } }), "i2, 5");
    // The same fields, with numRows now the number of built-ins: "i3" of 3 gives 2, "i4" is past
    // the end. "2, i1" is refused because its first item is a scanned row.
    const Case builtIns[] = {
        { "i2, 5", 3, 1 }, { "i1", 1, 0 }, { " i3 ", 3, 2 },
        { "i4", 3, {} },   { "i0", 3, {} }, { "i", 3, {} }, { "2, i1", 3, {} }, { "ii1", 3, {} }, { "i-1", 3, {} },
    };
    for (auto& c : builtIns)
        EXPECT_EQ (PluginDragDescription::firstBuiltIn (c.text, c.numRows), c.row) << c.text;
    // The counterpart of "2, i1" above: a built-in must not be taken for a scanned row with the
    // same number.
    EXPECT_EQ (PluginDragDescription::firstRow ("i2", 5), std::nullopt);
}

TEST (PluginReferences, TheListShowsBuiltInsThenEffectsThenMetersAndInstrumentsOnlyWhenAsked)
{
    const auto plugin = [] (const char* name, const char* format, const char* maker, const char* category,
                            int inputs, bool instrument = false)
    {
        juce::PluginDescription d;
        d.name = d.descriptiveName = name;
        d.pluginFormatName = format;
        d.manufacturerName = maker;
        d.category = category;
        d.numInputChannels = inputs;
        d.numOutputChannels = 2;
        d.isInstrument = instrument;
        d.fileOrIdentifier = juce::String ("/usr/lib/x/") + name;
        return d;
    };
    // The position in this array is the index a row carries, and the expected strings below are
    // made of these numbers. Add new entries at the end, or the numbers have to be changed.
    const juce::Array<juce::PluginDescription> scanned {
        plugin ("ZamComp", "VST3", "Damien Zammit", "Fx|Dynamics", 2),          // 0
        plugin ("LSP Spectrum Analyzer x1", "LV2", "LSP", "AnalyserPlugin", 1),  // 1
        plugin ("ZamComp", "VST", "Damien Zammit", "Effect", 2),                 // 2
        plugin ("Helm", "LV2", "Matt Tytel", "InstrumentPlugin", 0, true),       // 3
        plugin ("LSP Compressor Stereo", "LV2", "LSP", "CompressorPlugin", 2),   // 4
        plugin ("MIDI Filter", "LV2", "x42", "MIDIPlugin", 0),                   // 5
        plugin ("Dragonfly Room Reverb", "VST", "Michael Willis", "Effect", 2),  // 6
        plugin ("ZaSynth", "VST", "Zam", "Synth", 2),                            // 7
    };
    InternalPluginFormat internal;
    const juce::Array<juce::PluginDescription> builtIns { internal.audioInDesc, internal.audioOutDesc };

    // Writes the rows as one text, with "b" before the index of a built-in, so that order, group
    // and index are compared at once.
    const auto shown = [&] (const char* search, bool instruments)
    {
        juce::StringArray out;
        for (auto& row : PluginListView::build (builtIns, scanned, search, instruments))
            out.add ((row.group == PluginListView::Group::builtIn ? "b" : "") + juce::String (row.index));
        return out.joinIntoString (" ");
    };

    struct Case { const char* search; bool instruments; const char* rows; };
    // LSP Compressor Stereo (4) sorts under C, hence before Dragonfly (6). ZaSynth (7) has inputs
    // and no instrument flag, yet is held back with the instruments, even when the search matches
    // it. In "zam vst3" both words must match, which leaves 0 and drops 2. Built-ins are filtered
    // by the search as well.
    const Case cases[] = {
        // Built-ins in the rack's order; effects by the name without the maker's; VST2 before VST3; then meters.
        { "",             false, "b0 b1 4 6 2 0 1" },
        { "",             true,  "b0 b1 4 6 2 0 1 3 5 7" },
        { "zamcomp",      false, "2 0" },
        { "zam vst3",     false, "0" },
        { "lsp",          false, "4 1" },
        { "  REVERB  ",   false, "6" },
        { "synth",        false, "" },
        { "synth",        true,  "7" },
        { "nothing here", true,  "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (shown (c.search, c.instruments), c.rows) << "\"" << c.search << "\" " << c.instruments;

    // The edge cases are a name equal to its maker, which is kept rather than cut to nothing, and
    // an empty maker, which leaves no separator behind. In the last entry the descriptive name
    // wins over the file-like one, and "LSP" is cut although the maker is "LSP Project".
    struct Text { juce::PluginDescription d; const char* shortName; const char* detail; };
    const Text texts[] = {
        { scanned[4], "Compressor Stereo", "LV2 · LSP" },
        { scanned[2], "ZamComp", "VST2 · Damien Zammit" },
        { scanned[0], "ZamComp", "VST3 · Damien Zammit" },
        { plugin ("LSP", "LV2", "LSP", "", 2), "LSP", "LV2 · LSP" },
        { plugin ("Gain", "VST", "", "", 2), "Gain", "VST2" },
        { [&] { auto d = plugin ("mb-compressor-stereo", "VST", "LSP Project", "Effect", 2);
                d.descriptiveName = "LSP Multiband Compressor Stereo x8 [VST]";
                return d; }(), "Multiband Compressor Stereo x8 [VST]", "VST2 · LSP Project" },
    };
    for (auto& t : texts)
    {
        // The expected texts contain a "·", which is more than one byte in UTF-8, so they must be
        // decoded explicitly.
        EXPECT_EQ (PluginListView::shortName (t.d), juce::String::fromUTF8 (t.shortName));
        EXPECT_EQ (PluginListView::detailLine (t.d), juce::String::fromUTF8 (t.detail));
    }

    auto longName = scanned[1];
    // Shortens the name alone; descriptiveName still holds the full text, which the tooltip has to
    // show on its first line.
    longName.name = "LSP Spectrum Ana";
    const auto tip = PluginListView::tooltip (longName);
    EXPECT_TRUE (tip.startsWith ("LSP Spectrum Analyzer x1\n")) << tip;
    EXPECT_TRUE (tip.contains ("LSP") && tip.contains ("LV2") && tip.contains ("/usr/lib/x/")) << tip;
}

TEST (PluginReferences, ListFileKeepsTypesAndBlacklistSortedByUpdateTime)
{
    TempProgramFolder folder;
    juce::KnownPluginList list;
    auto newer = vstDescription ("/x/Newer.so", "Newer");
    auto older = vstDescription ("/x/Older.so", "Older");
    // The two times differ by a year, and the order expected after reading is the older first.
    newer.lastInfoUpdateTime = juce::Time (2026, 5, 1, 0, 0);
    older.lastInfoUpdateTime = juce::Time (2025, 5, 1, 0, 0);
    list.addType (newer);
    list.addType (older);
    list.addToBlacklist ("/x/Bad.so");

    const auto file = PluginListFile::listFile();
    ASSERT_TRUE (PluginListFile::write (list, file));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    juce::KnownPluginList read;
    ASSERT_TRUE (PluginListFile::read (read, file));
    ASSERT_EQ (read.getNumTypes(), 2);
    EXPECT_EQ (read.getTypes()[0].name, "Older");
    EXPECT_EQ (read.getTypes()[1].name, "Newer");
    EXPECT_EQ (read.getBlacklistedFiles(), juce::StringArray { "/x/Bad.so" });

    // "read" still holds the two types from above on the first pass, so this also shows that a
    // failed read empties the list instead of leaving old entries.
    for (auto* text : { "", "plain text", "<OTHER/>" })
    {
        EXPECT_FALSE (PluginListFile::readText (read, text)) << text;
        EXPECT_EQ (read.getNumTypes(), 0);
    }
}

TEST (PluginReferences, AnEffectLoadsWithoutThePluginsThisMachineLacks)
{
    RackEnvironment env;
    ASSERT_TRUE (testPluginFile().copyFileTo (env.folder.file ("vst/Here.so")));

    juce::XmlElement effect ("FILTERGRAPH");
    effect.addChildElement (filterXml (vstDescription ("C:\\Plugins\\Here.so", "Here"), 1));
    effect.addChildElement (filterXml (vstDescription ("/usr/lib/vst/Nowhere-vst.so", "Nowhere"), 2));
    // As the first table shows, an LV2 identifier is accepted without a file being looked for, so
    // this plug-in goes missing in another way than Nowhere-vst.so.
    auto lv2 = vstDescription ("urn:zuvtone:test:not-installed", "NoLv2");
    lv2.pluginFormatName = "LV2";
    effect.addChildElement (filterXml (lv2, 3));
    // Joins a plug-in that loads to one that does not; with node 2 left out, the connection has to
    // go too.
    effect.addChildElement (connectionXml (1, 0, 2, 0));

    auto graph = env.makeGraph();
    graph->restoreGraphFromXml (effect);
    // The plug-in that was found keeps its stored id 1, and the missing ones are reported by name
    // in the order of the effect file.
    EXPECT_EQ (nodeIds (graph->getGraph()), std::vector<juce::uint32> { 1 });
    EXPECT_TRUE (graph->getGraph().getConnections().empty());
    EXPECT_EQ (graph->getMissingPlugins(), (juce::StringArray { "Nowhere", "NoLv2" }));

    // The next load starts a new account.
    graph->restoreGraphFromXml (juce::XmlElement ("FILTERGRAPH"));
    EXPECT_TRUE (graph->getMissingPlugins().isEmpty());
}
