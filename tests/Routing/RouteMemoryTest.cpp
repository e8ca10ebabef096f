// The remembered routes: the file, its defaults, and files it must not trust.

#include "Routing/RouteMemory.h"
#include "Routing/StreamRouter.h"
#include "App/Translation.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }
}

TEST (RouteMemory, RemembersPerProgramAcrossInstancesAndSeesOutsideChanges)
{
    // createTempFile only picks an unused name and creates nothing. Neither this folder nor the
    // setting folder in it exists yet, so the first remember has to create both.
    const auto folder = juce::File::createTempFile ("routes");
    const auto file = folder.getChildFile ("setting").getChildFile (RouteMemory::fileName);

    RouteMemory first (file);
    // Without a file an unknown program has no route at all, which differs from having a default;
    // only the clip player's key gets one.
    EXPECT_FALSE (first.find ("chat").has_value());
    EXPECT_EQ (first.find (RouteMemory::clipPlayerKey), ProgramRoute::live) << "cheer clips go live by default";
    ASSERT_TRUE (first.remember ("chat", utf8 ("聊天"), ProgramRoute::listenOnly));
    ASSERT_TRUE (first.remember (RouteMemory::clipPlayerKey, "mpg123", ProgramRoute::bypass));

    RouteMemory second (file);   // zuvtool, or the next start
    EXPECT_EQ (second.find ("chat"), ProgramRoute::listenOnly);
    EXPECT_EQ (second.find (RouteMemory::clipPlayerKey), ProgramRoute::bypass) << "the user's choice beats the default";
    ASSERT_TRUE (second.remember ("game", "Game", ProgramRoute::live));

    // The first instance sees the second's write without being told.
    EXPECT_EQ (first.find ("game"), ProgramRoute::live);
    folder.deleteRecursively();
}

TEST (RouteMemory, IgnoresWhatItCannotUnderstand)
{
    const auto folder = juce::File::createTempFile ("routes");
    // Needed here because replaceWithText does not create a missing parent folder.
    folder.createDirectory();
    const auto file = folder.getChildFile (RouteMemory::fileName);
    struct Case { const char* name; const char* text; };
    // The first two files must yield nothing. The third mixes two bad entries with a good one: a
    // and the empty key are dropped and b stays, so one bad entry doesn't cost the rest of the
    // file.
    const Case cases[] = {
        { "not XML", "\x01\x02 garbage" },
        { "another document", "<routes><program key=\"a\" route=\"live\"/></routes>" },
        { "an unknown route and an empty key",
          "<programs><program key=\"a\" route=\"loud\"/><program key=\"\" route=\"live\"/><program key=\"b\" route=\"listen\"/></programs>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        RouteMemory memory (file);
        EXPECT_FALSE (memory.find ("a").has_value());
        // rfind with position 0 is a starts-with test: the case whose name begins with "an
        // unknown" expects one entry, b, and the others none. The clip player's default is not
        // counted among the entries.
        EXPECT_EQ (memory.entries().size(), std::string (c.name).rfind ("an unknown", 0) == 0 ? 1u : 0u);
    }
    folder.deleteRecursively();
}

TEST (StreamRouter, TellsRoutesFromSinksAndProgramsFromTheirStreams)
{
    EXPECT_EQ (StreamRouter::routeOfSink ("zuvvad_music"), ProgramRoute::live);
    EXPECT_EQ (StreamRouter::routeOfSink ("zuvvad_listen"), ProgramRoute::listenOnly);
    // A sink that isn't one of the card's means the program bypasses it.
    EXPECT_EQ (StreamRouter::routeOfSink ("alsa_output.pci-0000_00_1f.3.analog-stereo"), ProgramRoute::bypass);
    // The card's mix sink stands for no route, so it gives no value instead of falling through to
    // bypass; an empty name does the same.
    EXPECT_FALSE (StreamRouter::routeOfSink ("zuvvad_mix").has_value());
    EXPECT_FALSE (StreamRouter::routeOfSink ({}).has_value());

    SinkInputWatcher::Stream s;
    s.applicationName = "Firefox";
    EXPECT_EQ (StreamRouter::keyOf (s), "Firefox");
    s.binary = "firefox-esr";
    EXPECT_EQ (StreamRouter::keyOf (s), "firefox-esr") << "the binary wins: names change with the language";

    // Both the stored key and the word shown to the user must lead back to the same route.
    for (auto route : ProgramRoutes::all)
    {
        EXPECT_EQ (ProgramRoutes::parse (ProgramRoutes::keyOf (route)), route);
        EXPECT_EQ (ProgramRoutes::parse (ProgramRoutes::textOf (route)), route);
    }
    // Case matters: the key is written live, in lower case.
    EXPECT_FALSE (ProgramRoutes::parse ("Live").has_value());
}

TEST (StreamRouter, RouteWordsFollowTheLanguageAndTheChineseOnesAlwaysParse)
{
    // The language is shared by the whole process, so the one found here is put back at the end
    // for the tests that follow.
    const auto before = Translation::current();
    Translation::setCurrent (Translation::Language::english);
    EXPECT_EQ (ProgramRoutes::textOf (ProgramRoute::listenOnly), "Listen only");
    EXPECT_EQ (ProgramRoutes::parse (utf8 ("仅监听")), ProgramRoute::listenOnly) << "zuvtool routes set takes the Chinese word";
    EXPECT_EQ (ProgramRoutes::parse ("Bypass"), ProgramRoute::bypass);
    Translation::setCurrent (Translation::Language::chinese);
    EXPECT_EQ (ProgramRoutes::textOf (ProgramRoute::live), utf8 ("直播"));
    Translation::setCurrent (before);
}

TEST (RouteCommands, ZuvtoolSetsAndListsRoutesAndRefusesWhatItCannotStore)
{
    TempProgramFolder home;   // ZUV_HOME, which the tool inherits
    struct Result { int code; juce::String out; };
    // Runs the tool and returns its exit code with its output, errors included. A tool that
    // doesn't start or doesn't finish gives -1, which matches neither the 0 nor the 2 expected
    // below.
    const auto tool = [] (juce::StringArray args)
    {
        args.insert (0, ZUV_TOOL);
        juce::ChildProcess child;
        if (! child.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return Result { -1, {} };
        // Read to the end before waiting for the exit: a child blocked on a full pipe would never
        // finish. The 30 seconds therefore count only from the end of the output.
        const auto out = child.readAllProcessOutput();
        return Result { child.waitForProcessToFinish (30000) ? (int) child.getExitCode() : -1, out };
    };

    EXPECT_EQ (tool ({ "routes", "set", "chatapp", utf8 ("仅监听") }).code, 0);
    EXPECT_EQ (tool ({ "routes", "set", "game", "live" }).code, 0);
    // Two of these name chatapp, which already has a route, so a refused command that still wrote
    // something would show in the check of the memory below. A single space counts as an empty
    // program.
    const struct { const char* name; juce::StringArray args; } refused[] = {
        { "unknown route", { "routes", "set", "chatapp", "loud" } },
        { "empty program", { "routes", "set", " ", "live" } },
        { "program with a line break", { "routes", "set", "a\nb", "live" } },
        { "missing route", { "routes", "set", "chatapp" } },
        { "unknown action", { "routes", "clear" } },
    };
    for (const auto& r : refused)
        EXPECT_EQ (tool (r.args).code, 2) << r.name;

    // Reads the same temporary program folder as the tool, so these values have travelled from
    // another process through the file.
    RouteMemory memory;
    EXPECT_EQ (memory.find ("chatapp"), ProgramRoute::listenOnly) << "the refused ones changed nothing";
    EXPECT_EQ (memory.find ("game"), ProgramRoute::live);
    // Just chatapp and game: the clip player's default appears in the list below without being
    // stored.
    EXPECT_EQ (memory.entries().size(), 2u);

    const auto listed = tool ({ "routes", "list" });
    EXPECT_EQ (listed.code, 0);
    // The route was set with the Chinese word but is listed by its key, after a tab.
    EXPECT_TRUE (listed.out.contains ("chatapp\tlisten")) << listed.out;
    EXPECT_TRUE (listed.out.contains ("mpg123.bin\tlive")) << "the clip player's default is shown";
}
