// The router on the test environment's server (PulseAudio or PipeWire's
// Pulse server) with the card's sinks: real programs (paplay with their own
// application properties, mpg123), moves read back from the server. Waits
// are for the server's sink-input events, seen by an observer of its own.

#include "Routing/StreamRouter.h"
#include "SystemDevices/VirtualCard.h"
#include "Platform/PulseContext.h"
#include "Platform/PulseNames.h"
#include "support/ProgramProcess.h"
#include "support/PulseTestServer.h"
#include "StreamObserver.h"

#include <gtest/gtest.h>
#include <condition_variable>
#include <map>
#include <mutex>

namespace
{
    const juce::String speakers = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers");
    const juce::String music (PulseNames::musicSink), listen (PulseNames::listenSink);

    /** The card, the card's music sink as the default (as while the engine runs), a router's memory in a folder of its own. */
    class StreamRouterTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (pulse.connect());
            juce::String error;
            ASSERT_TRUE (VirtualCard::create (pulse, 48000, error)) << error;
            ASSERT_TRUE (pulse.setDefaultSink (music));
            folder = juce::File::createTempFile ("routes");
            memory = std::make_unique<RouteMemory> (folder.getChildFile (RouteMemory::fileName));
            router = std::make_unique<StreamRouter> (*memory);
            router->setProgramsChanged ([this]
            {
                { const std::lock_guard<std::mutex> sl (listLock); }
                listChanged.notify_all();
            });
        }

        void TearDown() override
        {
            router.reset();
            pulse.setDefaultSink (speakers);
            VirtualCard::remove (pulse);
            folder.deleteRecursively();
        }

        PulseContext pulse { "routing test" };
        juce::File folder;
        std::unique_ptr<RouteMemory> memory;
        std::unique_ptr<StreamRouter> router;
        Observer observer;
        std::mutex listLock;
        std::condition_variable listChanged;
    };
}

TEST_F (StreamRouterTest, EveryProgramLandsWhereItWasSentLastTime)
{
    ASSERT_TRUE (observer.isRunning());
    memory->remember ("zuvtest-chat", "Chat", ProgramRoute::listenOnly);
    memory->remember ("zuvtest-game", "Game", ProgramRoute::live);
    memory->remember ("zuvtest-browser", "Browser", ProgramRoute::bypass);
    ASSERT_TRUE (router->start (speakers));

    // Playing before the start: the router sends them on as it starts.
    auto early = play ("zuvtest-browser");
    ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-browser" }, speakers));

    auto chat = play ("zuvtest-chat");
    auto game = play ("zuvtest-game");
    auto unknown = play ("zuvtest-other");
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, listen));
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-game" }, music));
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-other" }, music)) << "a program without a choice stays on the default";

    // The panel's list: every program with where it plays now, once the
    // router has heard of the last moves too.
    auto listed = [this]
    {
        std::map<juce::String, std::optional<ProgramRoute>> routes;
        for (const auto& p : router->getPrograms())
            routes[p.key] = p.route;
        return routes;
    };
    std::unique_lock<std::mutex> sl (listLock);
    EXPECT_TRUE (listChanged.wait_for (sl, std::chrono::seconds (5), [&]
    {
        auto routes = listed();
        return routes["zuvtest-chat"] == ProgramRoute::listenOnly && routes["zuvtest-browser"] == ProgramRoute::bypass
            && routes["zuvtest-game"] == ProgramRoute::live;
    }));
}

TEST_F (StreamRouterTest, StartsRoutingStreamsThatPlayedBeforeIt)
{
    memory->remember ("zuvtest-chat", "Chat", ProgramRoute::listenOnly);
    auto chat = play ("zuvtest-chat");
    ASSERT_TRUE (observer.waitUntilPlaying ({ "zuvtest-chat" }));

    ASSERT_TRUE (router->start (speakers));
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, listen));
}

TEST_F (StreamRouterTest, TheClipPlayerGoesLiveUnlessTheUserChoseOtherwise)
{
    const auto wav = folder.getChildFile ("clap.wav"), mp3 = folder.getChildFile ("clap.mp3");
    folder.createDirectory();
    ASSERT_EQ (runCommand ({ findProgram ("sox"), "-n", "-r", "44100", "-c", "2", wav.getFullPathName(), "synth", "20", "sine", "440" }), "");
    runCommand ({ findProgram ("lame"), "--quiet", wav.getFullPathName(), mp3.getFullPathName() });
    ASSERT_TRUE (mp3.existsAsFile());

    ASSERT_TRUE (pulse.setDefaultSink (speakers));   // as if the clip player's device were the speakers
    ASSERT_TRUE (router->start (speakers));
    {
        ProgramProcess player ({ findProgram ("mpg123"), "-q", mp3.getFullPathName() }, juce::StringPairArray());
        EXPECT_TRUE (observer.waitUntilOn ({ RouteMemory::clipPlayerKey }, music));
    }

    router->choose (RouteMemory::clipPlayerKey, ProgramRoute::listenOnly);
    ProgramProcess player ({ findProgram ("mpg123"), "-q", mp3.getFullPathName() }, juce::StringPairArray());
    EXPECT_TRUE (observer.waitUntilOn ({ RouteMemory::clipPlayerKey }, listen));
}

TEST_F (StreamRouterTest, TheUsersMoveInAnotherMixerWinsAndIsRemembered)
{
    memory->remember ("zuvtest-chat", "Chat", ProgramRoute::listenOnly);
    ASSERT_TRUE (router->start (speakers));
    auto chat = play ("zuvtest-chat");
    ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, listen));

    // pavucontrol's move, by another client; the router remembers it once it hears of it.
    ASSERT_TRUE (pulse.moveSinkInput (observer.indexOf ("zuvtest-chat"), music));
    ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, music));
    std::unique_lock<std::mutex> sl (listLock);
    EXPECT_TRUE (listChanged.wait_for (sl, std::chrono::seconds (5), [&] { return memory->find ("zuvtest-chat") == ProgramRoute::live; }));
    sl.unlock();

    // The next start of the program follows the user's move; the first is
    // still where the user put it.
    auto again = play ("zuvtest-chat");
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, music, 5000, 2));
}

TEST_F (StreamRouterTest, TwentyProgramsStartingAtOnceAreAllRouted)
{
    juce::StringArray names;
    for (int i = 0; i < 20; ++i)
    {
        names.add ("zuvtest-many" + juce::String (i));
        memory->remember (names[i], names[i], ProgramRoute::listenOnly);
    }
    ASSERT_TRUE (router->start (speakers));

    // In bursts of five: the server's socket refuses connections beyond a
    // short backlog when more arrive in the same instant. The next burst
    // starts once the last one's streams exist, while their moves are still
    // under way.
    std::vector<std::unique_ptr<ProgramProcess>> programs;
    for (int burst = 0; burst < 4; ++burst)
    {
        juce::StringArray started;
        for (int i = burst * 5; i < burst * 5 + 5; ++i)
        {
            programs.push_back (play (names[i]));
            started.add (names[i]);
        }
        ASSERT_TRUE (observer.waitUntilPlaying (started));
    }
    EXPECT_TRUE (observer.waitUntilOn (names, listen, 15000));

    // The router's own moves, and the server's relinking after them, are
    // never taken for the user's: every choice is as it was.
    router->stop();
    for (const auto& name : names)
        EXPECT_EQ (memory->find (name), ProgramRoute::listenOnly) << name;
}

TEST_F (StreamRouterTest, StopsRoutingWhenStopped)
{
    memory->remember ("zuvtest-chat", "Chat", ProgramRoute::listenOnly);
    ASSERT_TRUE (router->start (speakers));
    router->stop();
    EXPECT_TRUE (router->getPrograms().empty());

    auto chat = play ("zuvtest-chat");
    ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, music));
    // A move of the router would have come with the stream's first events;
    // the user's own move afterwards is not remembered either.
    ASSERT_TRUE (pulse.moveSinkInput (observer.indexOf ("zuvtest-chat"), speakers));
    ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, speakers));
    EXPECT_EQ (memory->find ("zuvtest-chat"), ProgramRoute::listenOnly);
}
