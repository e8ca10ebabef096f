// Crash safety of every file that holds user data: zuvtool saves the file over
// and over with two contents while the test kills it (SIGKILL) at random
// moments. After every kill the program's own reader must find one of the two
// contents, and at most one temporary file may be left in the folder.
// ZUV_KILLS sets the kills per file (scripts/killtest.sh runs 1000).

#include "support/ProgramProcess.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>

namespace
{
    int killsPerFile()
    {
        const auto text = juce::SystemStats::getEnvironmentVariable ("ZUV_KILLS", "100");
        return juce::jmax (1, text.getIntValue());
    }

    struct Tally
    {
        int kills = 0, lost = 0, leftTemporary = 0, maxTemporaries = 0;
        int held[2] {};
    };

    /** Starts a saver, waits until its first save is done, lets it run a random
        while and kills it. False when the saver did not start saving. */
    bool killOneSaver (const juce::String& kind, const juce::File& file, juce::Random& random, juce::String& problem)
    {
        juce::ChildProcess saver;
        if (! saver.start (juce::StringArray { ZUV_TOOL, "save-loop", kind, file.getFullPathName() },
                           juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            problem = "zuvtool did not start";
            return false;
        }

        char line[16] {};
        int got = 0;
        while (got < 7 && saver.isRunning())
        {
            const auto n = saver.readProcessOutput (line + got, 7 - got);
            if (n <= 0)
                break;
            got += n;
        }
        if (juce::String (line, (size_t) got) != "saving\n")
        {
            problem = "the saver did not save: " + juce::String (line, (size_t) got) + saver.readAllProcessOutput();
            saver.kill();
            return false;
        }

        // Spread the kills over several saves; the waits below a millisecond
        // land inside the save that follows the first.
        const auto microseconds = random.nextInt (4) == 0 ? random.nextInt (1000) : random.nextInt (20000);
        const auto end = juce::Time::getHighResolutionTicks()
                         + juce::Time::secondsToHighResolutionTicks (microseconds / 1.0e6);
        while (juce::Time::getHighResolutionTicks() < end) {}
        saver.kill();   // SIGKILL
        saver.waitForProcessToFinish (5000);
        return true;
    }

    int readContent (const juce::String& kind, const juce::File& file, juce::String& output)
    {
        juce::ChildProcess reader;
        if (! reader.start (juce::StringArray { ZUV_TOOL, "save-loop", "--read", kind, file.getFullPathName() },
                            juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        output = reader.readAllProcessOutput().trim();
        reader.waitForProcessToFinish (10000);
        return reader.getExitCode() == 0 ? output.getIntValue() : -1;
    }

    /** The kinds zuvtool can save, as it lists them (each file joins the list
        in one place: the tool's table). Read when the tests are listed. */
    std::vector<std::string> userFileKinds()
    {
        juce::StringArray kinds;
        kinds.addLines (runCommand ({ ZUV_TOOL, "save-loop", "--kinds" }));
        kinds.removeEmptyStrings();
        std::vector<std::string> names;
        for (const auto& kind : kinds)
            names.push_back (kind.toStdString());
        return names;
    }

    std::string testNameOf (const ::testing::TestParamInfo<std::string>& info)
    {
        auto name = info.param;
        for (auto& c : name)
            if (! std::isalnum ((unsigned char) c))
                c = '_';
        return name;
    }
}

// One test per file, so that each gets its own time limit.
class UserFileKills : public ::testing::TestWithParam<std::string> {};

TEST_P (UserFileKills, SurvivesKillsWhileSaving)
{
    const juce::String kind (GetParam());
    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    const int kills = killsPerFile();

    const auto folder = juce::File::createTempFile ("zuv-kills");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (kind);
    Tally tally;

    for (int i = 0; i < kills; ++i)
    {
        juce::String problem;
        ASSERT_TRUE (killOneSaver (kind, file, random, problem)) << problem;
        ++tally.kills;

        juce::String output;
        const auto content = readContent (kind, file, output);
        if (content == 0 || content == 1)
            ++tally.held[content];
        else
            ++tally.lost;
        EXPECT_TRUE (content == 0 || content == 1) << "kill " << i << ": " << output;

        const auto others = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) - 1;   // hidden ones too
        tally.maxTemporaries = juce::jmax (tally.maxTemporaries, others);
        tally.leftTemporary += others > 0 ? 1 : 0;
        EXPECT_LE (others, 1) << "kill " << i;
    }

    std::cout << kind << ": " << tally.kills << " kills, " << tally.lost << " lost, held content 0/1 "
              << tally.held[0] << "/" << tally.held[1] << ", a temporary file left by " << tally.leftTemporary
              << std::endl;
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (EveryUserFile, UserFileKills, ::testing::ValuesIn (userFileKinds()), testNameOf);

TEST (UserFileKillList, NamesEveryFileThatHoldsUserData)
{
    const auto kinds = userFileKinds();
    for (const char* name : { "set.ini", "sound_cache.data", "effect.efx", "hotkey.xml", "restore-devices.xml",
                              "driver-settings.ini", "plugin-list.xml", "down-record.xml" })
        EXPECT_NE (std::find (kinds.begin(), kinds.end(), name), kinds.end()) << name;
    EXPECT_GE (kinds.size(), 9u);
}
