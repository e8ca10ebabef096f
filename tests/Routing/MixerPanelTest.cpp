// The mixer window under Xvfb, on the test environment's server with the
// card's sinks: a real program in its list, a click on a route moving it.
// Screenshot in build/screenshots/mixer-window.png.

#include "Routing/UI/MixerPanel.h"
#include "Loudness/UI/LoudnessView.h"
#include "App/UI/MainWinLook.h"
#include "SystemDevices/VirtualCard.h"
#include "Platform/PulseNames.h"
#include "support/MessageLoop.h"
#include "support/Screenshot.h"
#include "support/TempProgramFolder.h"
#include "StreamObserver.h"

#include <gtest/gtest.h>

namespace
{
    // Sink name the router starts on, and the default sink put back once the test is over;
    // fake_speakers stands in when the variable is unset.
    const juce::String fakeSpeakers = juce::SystemStats::getEnvironmentVariable ("ZUV_FAKE_SPEAKERS", "fake_speakers");

    void screenshot (juce::Component& c, const juce::String& name) { saveScreenshot (c, name); }
}

TEST (MixerPanel, ListsPlayingProgramsAndMovesThemOnAClick)
{
    // Declared before the route memory, so the temporary folder is still there for as long as the
    // memory exists.
    TempProgramFolder home;
    MainWinLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    PulseContext pulse ("mixer test");
    ASSERT_TRUE (pulse.connect());
    juce::String error;
    ASSERT_TRUE (VirtualCard::create (pulse, 48000, error)) << error;
    // play() names no sink, so the server's default decides where the test programs start out.
    ASSERT_TRUE (pulse.setDefaultSink (PulseNames::musicSink));

    RouteMemory memory;
    memory.remember ("zuvtest-browser", "Browser", ProgramRoute::bypass);   // remembered, not playing
    StreamRouter router (memory);
    Observer observer;
    {
        // The inner block ends the window's life before the look and feel is reset, and while the
        // router it refers to still exists.
        MixerWindow window (router);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        auto& panel = window.getPanel();

        // With the engine off: the remembered programs, and a word on when routing happens.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getRows().size() == 1; }));
        EXPECT_FALSE (panel.getRows()[0].playing);

        ASSERT_TRUE (router.start (fakeSpeakers));
        auto chat = play ("zuvtest-chat");
        auto game = play ("zuvtest-game", "/dev/urandom");   // noise: its meter moves
        // Three rows: the remembered browser, which plays nothing, plus the two programs just
        // started.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getRows().size() == 3; }));
        // Both programs must be seen on the music sink first; only then does finding the chat on
        // the listen sink prove that it moved.
        ASSERT_TRUE (observer.waitUntilOn ({ "zuvtest-chat", "zuvtest-game" }, PulseNames::musicSink));

        panel.clickRoute ("zuvtest-chat", ProgramRoute::listenOnly);   // the click comes with the next messages
        // This wait has to come before the observer's: the click is handled only while the message
        // loop runs, and waitUntilOn blocks this thread without running it.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return memory.find ("zuvtest-chat") == ProgramRoute::listenOnly; }));
        EXPECT_TRUE (observer.waitUntilOn ({ "zuvtest-chat" }, PulseNames::listenSink));
        ASSERT_TRUE (runMessageLoopUntil ([&]
        {
            for (const auto& row : panel.getRows())
                if (row.key == "zuvtest-chat")
                    return row.route == ProgramRoute::listenOnly;
            // A row that is absent counts as not there yet, so the wait goes on instead of
            // failing.
            return false;
        }));

        // The level meters: the noise shows, the silence does not.
        auto levelOf = [&] (const juce::String& key)
        {
            for (const auto& row : panel.getRows())
                if (row.key == key)
                    return row.level;
            // Below any level the checks accept: a missing row fails both the test for more than
            // 0.1 and the one for exactly 0, so it can't pass for silence.
            return -1.0f;
        };
        EXPECT_TRUE (runMessageLoopUntil ([&] { return levelOf ("zuvtest-game") > 0.1f; }));
        // Checked after the noise has shown, when the meters are known to be moving; a zero before
        // that would prove nothing.
        EXPECT_EQ (levelOf ("zuvtest-chat"), 0.0f);

        screenshot (window, "mixer-window");
        router.stop();
    }
    // The default moves back to the speakers before the card goes, so it isn't left naming a sink
    // that is being removed.
    pulse.setDefaultSink (fakeSpeakers);
    VirtualCard::remove (pulse);
    pumpMessages (50);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (LoudnessView, ShowsTheBroadcastsFiguresInItsCorner)
{
    MainWinLook look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        // A real reading: a second of a loud tone through the broadcast's stage.
        BroadcastLoudness stage;
        stage.prepare (48000.0, 480, false);
        std::vector<float> left (480), right (480);
        // 400 blocks of 480 frames are 192000 frames, four seconds at 48 kHz.
        for (int block = 0; block < 400; ++block)
        {
            // The phase counts on across blocks, block 1 starting at k = 480, so no clicks disturb
            // the reading. 0.13 radians a frame is about 993 Hz at 48 kHz.
            for (int k = 0; k < 480; ++k)
                left[(size_t) k] = right[(size_t) k] = 0.5f * std::sin (0.13f * (float) (block * 480 + k));
            stage.process (left.data(), right.data(), nullptr, nullptr, 100.0f, 480);
            stage.measurePending();
        }
        const auto reading = stage.getReading();

        juce::Component holder;
        // Declared after its parent, so it is destroyed first and detaches itself from a holder
        // that still exists.
        LoudnessView view;
        holder.setSize (142, 112);
        holder.addAndMakeVisible (view);
        view.setBounds (10, 10, 122, 92);
        holder.addToDesktop (0);
        holder.setTopLeftPosition (40, 40);
        holder.setVisible (true);

        view.show (reading, true);
        EXPECT_EQ (LoudnessView::format (reading.shortTerm), juce::String (reading.shortTerm, 1));
        EXPECT_EQ (LoudnessView::format (LoudnessMeter::minusInfinity), "--");
        screenshot (holder, "loudness-view");
    }
    pumpMessages (50);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
