// The clip player: gain, the exact command line, the program folder searched
// first, and one player at a time. A stand-in player in the program folder
// records its arguments, so no audio is needed.

#include "CheerBoard/ClipPlayer.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <csignal>
#include <mutex>
#include <thread>

namespace
{
    const juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    bool waitFor (std::function<bool()> condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (10);
        }
        return true;
    }

    /** A stand-in "mpg123" that writes its arguments, one a line, to args-<pid>, then waits. */
    void installStandInPlayer (const TempProgramFolder& home)
    {
        const auto player = home.file ("mpg123");
        player.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args-$$.tmp\"\n"
                                "mv \"$(dirname \"$0\")/args-$$.tmp\" \"$(dirname \"$0\")/args-$$\"\nexec sleep 30\n",
                                false, false, "\n");
        player.setExecutePermission (true);
    }

    bool processExists (int pid)
    {
        return pid > 0 && ::kill (pid, 0) == 0;
    }
}

TEST (ClipPlayer, GainIsVolumeTimes32768Over1000Truncated)
{
    EXPECT_EQ (ClipPlayer::gainFor (0), 0);
    EXPECT_EQ (ClipPlayer::gainFor (10), 327);
    EXPECT_EQ (ClipPlayer::gainFor (500), 16384);
    EXPECT_EQ (ClipPlayer::gainFor (1000), 32768);
}

TEST (ClipPlayer, CommandLineQuotesAPathWithBlanksAndPassesItAsOneArgument)
{
    const juce::File clip (utf8 ("/home/u s/zuv/sound/My Cat/big clap 大.mp3"));
    EXPECT_EQ (ClipPlayer::commandLineFor (clip, 10), utf8 ("mpg123 -f 327 \"/home/u s/zuv/sound/My Cat/big clap 大.mp3\""));
    EXPECT_EQ (ClipPlayer::argumentsFor (clip, 10),
               juce::StringArray (juce::String ("-f"), juce::String ("327"), utf8 ("/home/u s/zuv/sound/My Cat/big clap 大.mp3")));
}

TEST (ClipPlayer, StartsTheProgramFolderPlayerOneAtATime)
{
    TempProgramFolder home;
    installStandInPlayer (home);
    EXPECT_EQ (ClipPlayer::findPlayerProgram(), home.file ("mpg123"));   // before the one on PATH

    ClipPlayer player;
    player.setClipVolume (10);
    player.playClip (utf8 ("My Cat\\big clap 大.mp3"));

    const auto first = player.getPlayerPid();
    ASSERT_GT (first, 0);
    const auto firstArgs = home.file ("args-" + juce::String (first));
    ASSERT_TRUE (waitFor ([&] { return firstArgs.existsAsFile(); }));
    EXPECT_EQ (juce::StringArray::fromLines (firstArgs.loadFileAsString().trimEnd()),
               juce::StringArray (juce::String ("-f"), juce::String ("327"), home.file (utf8 ("sound/My Cat/big clap 大.mp3")).getFullPathName()));

    // A second clip ends the first player before the next one starts.
    player.setClipVolume (1000);
    player.playClip ("Other\\b.mp3");
    const auto second = player.getPlayerPid();
    ASSERT_GT (second, 0);
    EXPECT_NE (second, first);
    EXPECT_FALSE (processExists (first));
    const auto secondArgs = home.file ("args-" + juce::String (second));
    ASSERT_TRUE (waitFor ([&] { return secondArgs.existsAsFile(); }));
    EXPECT_TRUE (secondArgs.loadFileAsString().startsWith ("-f\n32768\n"));

    // A clip path that climbs out of the sound folder starts nothing; the player keeps running.
    player.playClip ("..\\..\\secret.mp3");
    EXPECT_EQ (player.getPlayerPid(), second);

    player.stop();
    EXPECT_FALSE (processExists (second));
}

TEST (ClipPlayer, PlayClipFromTwoThreadsKeepsOnePlayer)
{
    TempProgramFolder home;
    installStandInPlayer (home);

    ClipPlayer player;
    std::vector<int> pids;
    std::mutex pidsLock;

    auto hammer = [&] {
        for (int i = 0; i < 20; ++i)
        {
            player.playClip ("A\\a.mp3");
            const std::lock_guard<std::mutex> l (pidsLock);
            pids.push_back (player.getPlayerPid());
        }
    };
    std::thread other (hammer);
    hammer();
    other.join();

    const auto last = player.getPlayerPid();
    int alive = 0;
    for (auto pid : pids)
        if (pid != last && processExists (pid))
            ++alive;
    EXPECT_EQ (alive, 0);
    EXPECT_TRUE (processExists (last));
}
