// The program installed into a prefix (cmake --install) and started from there
// as a desktop user would: its data goes to $XDG_DATA_HOME/zuvtone, seeded from
// the installed tree, nothing is written below the prefix, and effect files
// handed to a second start reach the running instance.

#include "App/UI/MainWindow.h"
#include "support/ProgramProcess.h"

#include <gtest/gtest.h>
#include <csignal>
#include <map>

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    bool waitFor (std::function<bool()> condition, int timeoutMs = 15000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (50);
        }
        return true;
    }

    // Every file and folder below the prefix with its size and time: the tests
    // run as root, for whom a read-only prefix is no barrier, so writes are
    // detected by comparison instead.
    std::map<juce::String, juce::String> snapshot (const juce::File& root)
    {
        std::map<juce::String, juce::String> entries;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            entries[entry.getFile().getRelativePathFrom (root)]
                = juce::String (entry.getFileSize()) + "@" + juce::String (entry.getModificationTime().toMilliseconds());
        return entries;
    }

    struct InstalledTree : ::testing::Test
    {
        static void SetUpTestSuite()
        {
            root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-install-", {}, false);
            root.createDirectory();
            prefix = root.getChildFile ("prefix");
            const auto output = runCommand ({ "cmake", "--install", ZUV_BINARY_DIR, "--prefix", prefix.getFullPathName() },
                                            120000);
            installed = prefix.getChildFile ("bin/zuvtone").existsAsFile();
            if (! installed)
                std::cerr << output << std::endl;
        }

        static void TearDownTestSuite()
        {
            root.deleteRecursively();
        }

        void SetUp() override
        {
            ASSERT_TRUE (installed);
            ::unsetenv ("ZUV_HOME");
            home = root.getChildFile ("home-" + juce::String (++runs));
            home.createDirectory();
            env.set ("HOME", home.getFullPathName());
            env.set ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName());
            env.set ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName());
        }

        juce::File dataFolder() const { return home.getChildFile ("data/zuvtone"); }

        juce::String tool (const juce::StringArray& args)
        {
            juce::StringArray command { prefix.getChildFile ("bin/zuvtool").getFullPathName() };
            command.addArray (args);
            juce::StringArray withEnv { "env" };
            for (auto& key : env.getAllKeys())
                withEnv.add (key + "=" + env[key]);
            withEnv.addArray (command);
            return runCommand (withEnv);
        }

        inline static juce::File root;
        inline static juce::File prefix;
        inline static bool installed = false;
        inline static int runs = 0;
        juce::File home;
        juce::StringPairArray env;
    };
}

TEST_F (InstalledTree, KeepsItsDataInTheUsersFolderAndNeverWritesBelowThePrefix)
{
    const auto before = snapshot (prefix);
    const auto title = AssistantApplication::MainWindow::displayTitle();

    {
        ProgramProcess program ({ prefix.getChildFile ("bin/zuvtone").getFullPathName() }, env);
        ASSERT_TRUE (waitFor ([&] { return findWindows (title, true).size() == 1; })) << "main window did not appear";
        program.sendSignal (SIGTERM);
        EXPECT_EQ (program.waitForExit (10000), 0);
    }

    // Seeded from the installed tree, and filled by the program's first start.
    EXPECT_TRUE (dataFolder().getChildFile ("zuv-service.dat").existsAsFile());
    EXPECT_TRUE (dataFolder().getChildFile ("setting").isDirectory());
    EXPECT_TRUE (dataFolder().getChildFile ("images/tray-icon.png").existsAsFile());
    EXPECT_TRUE (snapshot (prefix) == before) << "the program wrote below its prefix";

    // The tool run by the same user works on the same folder and finds the installed tree.
    const auto paths = tool ({ "paths" });
    EXPECT_TRUE (paths.contains ("data: " + dataFolder().getFullPathName())) << paths;
    EXPECT_TRUE (paths.contains ("layout: installed")) << paths;
    EXPECT_TRUE (paths.contains ("shared: " + prefix.getChildFile ("share/zuvtone").getFullPathName())) << paths;
    EXPECT_TRUE (tool ({ "config-read" }).contains ("site: http://127.0.0.1:"));

    // The program's own plug-ins come with the installed tree.
    EXPECT_TRUE (paths.contains ("modules: " + prefix.getChildFile ("lib/zuvtone").getFullPathName())) << paths;
    EXPECT_FALSE (prefix.getChildFile ("lib/zuvtone").findChildFiles (juce::File::findFiles, false, "*.so").isEmpty());
}

TEST_F (InstalledTree, UserFilesAreNeverReplacedBySeeding)
{
    dataFolder().createDirectory();
    dataFolder().getChildFile ("zuv-service.dat").replaceWithText ("mine");
    tool ({ "paths" });

    ProgramProcess program ({ prefix.getChildFile ("bin/zuvtone").getFullPathName() }, env);
    // The user's own (here unreadable) configuration stays; the program refuses to start on it.
    EXPECT_EQ (program.waitForExit (10000), 1);
    EXPECT_EQ (dataFolder().getChildFile ("zuv-service.dat").loadFileAsString(), "mine");
}

TEST_F (InstalledTree, ASecondStartHandsEffectFilesToTheRunningInstance)
{
    const auto title = AssistantApplication::MainWindow::displayTitle();
    ProgramProcess first ({ prefix.getChildFile ("bin/zuvtone").getFullPathName() }, env);
    ASSERT_TRUE (waitFor ([&] { return findWindows (title, true).size() == 1; })) << "main window did not appear";

    // A shared effect next to the user, named relative to the second start's folder.
    const auto shared = home.getChildFile (utf8 ("下载/好友的效果.efx"));
    shared.getParentDirectory().createDirectory();
    tool ({ "efx-encode", ZUV_SOURCE_DIR "/data/effects/default-effect.xml", shared.getFullPathName() });
    ASSERT_TRUE (shared.existsAsFile());

    {
        juce::StringPairArray secondEnv (env);
        ProgramProcess second ({ "/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh",
                                 shared.getParentDirectory().getFullPathName(),
                                 prefix.getChildFile ("bin/zuvtone").getFullPathName(), shared.getFileName() },
                               secondEnv);
        EXPECT_EQ (second.waitForExit (10000), 0);
    }
    const auto imported = dataFolder().getChildFile (utf8 ("effect/导入/好友的效果.efx"));
    EXPECT_TRUE (waitFor ([&] { return imported.existsAsFile(); })) << "the running instance did not import the effect";
    EXPECT_EQ (findWindows (title, false).size(), 1);

    // A file that is not an effect: the running instance says so and imports nothing.
    const auto bogus = home.getChildFile ("bogus.efx");
    bogus.replaceWithText ("not an effect");
    {
        ProgramProcess second ({ prefix.getChildFile ("bin/zuvtone").getFullPathName(), bogus.getFullPathName() }, env);
        EXPECT_EQ (second.waitForExit (10000), 0);
    }
    EXPECT_TRUE (waitFor ([] { return ! findWindows (utf8 ("提示"), true).isEmpty(); })) << "no message about the bad file";
    EXPECT_FALSE (dataFolder().getChildFile (utf8 ("effect/导入/bogus.efx")).exists());
    for (const auto& id : findWindows (utf8 ("提示"), true))
        runCommand ({ "xdotool", "key", "--window", id, "Return" });

    first.sendSignal (SIGTERM);
    EXPECT_EQ (first.waitForExit (10000), 0);
}
