// Routing with the real engine switch: the device switcher starts the router
// at switch-on and stops it before it puts everything back at switch-off.

#include "SystemDevices/DeviceSwitcher.h"
#include "Routing/StreamRouter.h"
#include "Engine/MyAudioManager.h"
#include "Platform/PulseNames.h"
#include "support/TempProgramFolder.h"
#include "StreamObserver.h"

#include <gtest/gtest.h>
#include <cstdlib>

TEST (SwitchedRouting, TheEngineRoutesEachProgramAndSwitchOffPutsThemBack)
{
    TempProgramFolder home;
    const auto previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ::setenv ("XDG_CONFIG_HOME", home.file ("config").getFullPathName().toRawUTF8(), 1);
    const auto speakers = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers");

    {
        RouteMemory memory;   // the program folder's, as the switcher's router reads it
        memory.remember ("zuvtest-chat", "Chat", ProgramRoute::listenOnly);
        memory.remember ("zuvtest-browser", "Browser", ProgramRoute::bypass);
        memory.remember ("zuvtest-game", "Game", ProgramRoute::live);
    }

    Observer observer;
    auto chat = play ("zuvtest-chat");
    auto browser = play ("zuvtest-browser");
    ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-chat", "zuvtest-browser" }, speakers));

    DeviceSwitcher switcher;
    switcher.showMessage = [] (DeviceSwitcher::Box, const juce::String& text) { ADD_FAILURE() << text; };
    MyAudioManager engine;
    ASSERT_EQ (switcher.switchOnWindows (engine), 0);

    // What played before the start goes its way; a program that starts now too.
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, PulseNames::listenSink));
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-browser" }, speakers)) << "past the program, on the user's speakers";
    auto game = play ("zuvtest-game");
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-game" }, PulseNames::musicSink));

    EXPECT_EQ (switcher.switchOff (engine), 0);
    EXPECT_FALSE (switcher.getRouter().isRunning());
    EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-chat", "zuvtest-browser", "zuvtest-game" }, speakers));

    if (previousConfig.isEmpty())
        ::unsetenv ("XDG_CONFIG_HOME");
    else
        ::setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
}
