// The engine page and the engine settings in real windows, driving the real
// engine on the test environment's PulseAudio server with fake hardware.

#include "App/AppSettings.h"
#include "App/ArtWork.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/UI/MainComponent.h"
#include "Platform/PulseNames.h"
#include "App/UI/ZuvLookAndFeel.h"
#include "Rack/OutsideProcessors.h"
#include "support/Screenshot.h"
#include "support/MessageLoop.h"
#include "support/ModalDialogs.h"
#include "support/ProgramProcess.h"
#include "support/PulseTestServer.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    /** The main component in a window of its own, as the program shows it. */
    struct EnginePage : ::testing::Test
    {
        void build()
        {
            // The pictures go into the folder before the components are made, so that they are
            // there when the page wants them.
            ArtWork::installMissing (getProgramFile ("images"));
            main = std::make_unique<MainComponent>();
            window = std::make_unique<juce::DocumentWindow> ("engine page test", juce::Colours::white, 0, true);
            window->setUsingNativeTitleBar (true);
            // The window does not own the component, which lets TearDown() destroy the two
            // separately. The window takes its size from the content.
            window->setContentNonOwned (main.get(), true);
            window->setTopLeftPosition (40, 40);
            window->setVisible (true);
            pumpMessages (200);
        }

        // Also called by hand inside a test that builds the page twice. The pointers are null
        // after the first call, so Google Test's own call at the end does no harm.
        void TearDown() override
        {
            // The window must let go of the component before it is destroyed, as it only holds a
            // plain pointer to it.
            if (window != nullptr)
                window->clearContentComponent();
            main = nullptr;     // stops a running engine and puts the devices back
            window = nullptr;
            pumpMessages (50);
        }

        VSTHostPanel& page()          { return main->getRightPanel().getVSTHostPanel(); }
        VSTEffectPanel& effects()     { return page().getEffectPanel(); }
        VSTSettingPanel& settings()   { return main->getRightPanel().getSettingPanel().getContent().getVSTSettingPanel(); }

        // Clicks the switch once, so the engine has to be in the opposite state beforehand. Done
        // means that the page reports the state, the switch is enabled again and it shows the
        // state; after 20 seconds without all three it returns false.
        bool switchEngine (bool on)
        {
            auto& engineSwitch = effects().getEngineSwitch();
            engineSwitch.triggerClick();
            return runMessageLoopUntil ([&] { return page().isEngineRunning() == on && engineSwitch.isEnabled()
                                                  && engineSwitch.getToggleState() == on; }, 20000);
        }

        // One line for each sink with its name and sample format, so the callers can look for the
        // card as well as for its rate.
        juce::StringArray sinkNames() { return juce::StringArray::fromLines (runCommand ({ "pactl", "list", "short", "sinks" })); }

        // Declared first, so it is made before the page and removed after it. Settings a test
        // writes before build() already land in this folder.
        TempProgramFolder home;
        std::unique_ptr<MainComponent> main;
        std::unique_ptr<juce::DocumentWindow> window;
    };

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    void screenshot (juce::Component& c, const juce::String& name) { saveScreenshot (c, name); }

    juce::String defaultSink() { return runCommand ({ "pactl", "get-default-sink" }).trim(); }

    // xdotool works in screen coordinates, so a component's centre is translated before the
    // pointer is moved there.
    juce::Point<int> screenCentreOf (juce::Component& c)
    {
        return c.localPointToGlobal (c.getLocalBounds().getCentre());
    }

    // The events arrive through the X server and are handled only while the message loop runs,
    // hence the pause after each command.
    void xdo (const juce::StringArray& args)
    {
        juce::StringArray command { "xdotool" };
        command.addArray (args);
        runCommand (command);
        pumpMessages (80);
    }
}

TEST_F (EnginePage, WithoutAStoredTypeTheWindowsModeShowsTickedAndBothModesExplainThemselves)
{
    build();
    EXPECT_EQ (page().getMode(), VSTHostPanel::windowsMode);
    EXPECT_TRUE (page().getWindowsToggle().getToggleState()) << "the mode that will run is the one ticked";
    EXPECT_FALSE (page().getAsioToggle().getToggleState());
    // An empty type still means that nothing was chosen, although the page shows a mode.
    EXPECT_EQ (AppSettings::getDefaultInternalDeviceType(), "") << "showing the mode stores nothing";
    EXPECT_TRUE (page().getWindowsToggle().getTooltip().contains ("PulseAudio/PipeWire"));
    EXPECT_TRUE (page().getAsioToggle().getTooltip().contains ("JACK"));
    screenshot (*main, "engine-page-win");
    EXPECT_TRUE (page().getPlaybackBox().isVisible());
    EXPECT_FALSE (page().getAsioDriverBox().isVisible());

    // Choosing the JACK interface stores it and swaps the controls.
    page().getAsioToggle().triggerClick();
    pumpMessages (100);
    // "2" is what the JACK mode stores; other tests write it before build() to start in that mode.
    EXPECT_EQ (AppSettings::getDefaultInternalDeviceType(), "2");
    EXPECT_FALSE (page().getPlaybackBox().isVisible());
    EXPECT_TRUE (page().getAsioPanelButton().isVisible());
    EXPECT_TRUE (page().getAsioToggle().getToggleState());
    EXPECT_FALSE (page().getWindowsToggle().getToggleState());
    screenshot (*main, "engine-page-asio");
}

TEST_F (EnginePage, TheAsioPanelOpensAnInstalledPatchbayOrSaysWhatToInstall)
{
    // A PATH with no patchbay on it, then one with a stand-in "qjackctl"
    // that leaves a mark: the button is disabled and says what to install,
    // or it starts the patchbay.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto folder = juce::File::createTempFile ("patchbay");
    ASSERT_TRUE (folder.createDirectory());
    const auto mark = folder.getChildFile ("started");
    const auto fake = folder.getChildFile ("qjackctl");
    // Written without a byte order mark and with bare line feeds, because either a mark or a
    // carriage return would spoil the script's first line.
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\ntouch '" + mark.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));

    for (const bool installed : { false, true })
    {
        SCOPED_TRACE (installed ? "installed" : "none");
        ::setenv ("PATH", (installed ? folder.getFullPathName() : folder.getChildFile ("empty").getFullPathName()).toRawUTF8(), 1);
        AppSettings::setDefaultInternalDeviceType ("2");
        build();
        ::setenv ("PATH", path.toRawUTF8(), 1);

        auto& button = page().getAsioPanelButton();
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.isEnabled(), installed);
        // Without a patchbay the tip names both programs that would do; with one it names the one
        // found.
        EXPECT_TRUE (button.getTooltip().contains (installed ? "qjackctl" : "qpwgraph或qjackctl"));
        if (installed)
        {
            button.triggerClick();
            EXPECT_TRUE (runMessageLoopUntil ([&] { return mark.existsAsFile(); }, 5000)) << "the patchbay did not start";
            screenshot (*main, "engine-page-asio-patchbay");
        }
        // Takes the page down so that the next round builds a new one, which searches the path
        // again.
        TearDown();
    }
    folder.deleteRecursively();
}

TEST_F (EnginePage, DeviceBoxesOfferTheHardwareButNeverTheCard)
{
    // A sink with the name prefix of the engine's card, left over as if from an earlier run; it
    // must not be offered as a playback device.
    runCommand ({ "pactl", "load-module", "module-null-sink", "sink_name=zuvvad_stray" });
    build();

    juce::StringArray offered;
    for (int i = 0; i < page().getPlaybackBox().getNumItems(); ++i)
        offered.add (page().getPlaybackBox().getItemText (i));

    // The hardware must be there as well: an empty list would pass the check for the card alone.
    EXPECT_TRUE (offered.contains ("Fake Speakers")) << offered.joinIntoString (", ").toStdString();
    for (auto& name : offered)
        EXPECT_FALSE (name.containsIgnoreCase ("zuvvad")) << name;

    // The module is looked up by its sink name, and the first column of the list is the number
    // that unloading needs.
    runCommand ({ "sh", "-c", "pactl unload-module $(pactl list short modules | grep zuvvad_stray | cut -f1)" });
}

TEST_F (EnginePage, TheEngineStartsWithTheStoredSampleRateAndTheSettingsPageShowsIt)
{
    // Stored before build(), as the page takes the rate over when it is made.
    AppSettings::setSampleRate ("48000");
    build();
    EXPECT_EQ (settings().getSampleRateBox().getText(), "48000");

    ASSERT_TRUE (switchEngine (true));
    // The second status text is the rate. The texts are refreshed a little after the switch has
    // settled, so they are waited for.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return settings().getStatusTexts()[1] == "48000"; }, 5000))
        << settings().getStatusTexts().joinIntoString (", ");
    // The sound server itself is asked, not the page: the mix sink's line must show the rate. The
    // space before 48000 keeps a longer number with the same ending from matching.
    bool cardAt48k = false;
    for (const auto& line : sinkNames())
        if (line.contains (PulseNames::mixSink))
            cardAt48k = line.contains (" 48000Hz");
    EXPECT_TRUE (cardAt48k) << sinkNames().joinIntoString ("\n");
    ASSERT_TRUE (switchEngine (false));
}

TEST_F (EnginePage, DraggingALevelStoresItWhileTheWheelDoesNot)
{
    build();
    auto& music = effects().getSlider (VSTEffectPanel::music);
    // 70 is the level without a stored value, and the bounds below are measured from it.
    ASSERT_EQ ((int) music.getValue(), 70);

    const auto centre = screenCentreOf (music);
    xdo ({ "mousemove", juce::String (centre.x), juce::String (centre.y) });
    xdo ({ "click", "5" });   // wheel down
    xdo ({ "click", "5" });
    EXPECT_LT (music.getValue(), 70.0);
    // The wheel does reach the engine's volume at once; only the storing is left out.
    EXPECT_EQ (main->getRightPanel().getAudioManager().getMusicVolume(), (int) music.getValue());
    EXPECT_EQ (AppSettings::readText ("MusicVol"), "") << "the wheel must not store";

    xdo ({ "mousedown", "1" });
    // Up by 40 pixels with the button held, from the middle of the slider, which must end above
    // the starting 70.
    xdo ({ "mousemove", juce::String (centre.x), juce::String (centre.y - 40) });
    xdo ({ "mouseup", "1" });
    const int dragged = (int) music.getValue();
    EXPECT_GT (dragged, 70);
    EXPECT_EQ (AppSettings::getMusicVol(), dragged);
    EXPECT_EQ (main->getRightPanel().getAudioManager().getMusicVolume(), dragged);
    // Both managers get the level, whichever mode is chosen, so a later change of mode keeps it.
    EXPECT_EQ (main->getRightPanel().getASIOManager().getMusicVolume(), dragged);
}

TEST_F (EnginePage, EngineSwitchRunsTheEngineAndTheStatusFollows)
{
    build();
    EXPECT_EQ (settings().getStatusTexts(), juce::StringArray ({ "----", "----", "----", "----", "----" }));

    // The first start tells which device streaming programs record from, until "不再提示".
    juce::String notice;
    // Prepared before the engine starts, since the notice is modal and nobody else would answer
    // it. Its text is put into the string for the checks below.
    ModalAnswer::clickAlertButton (utf8 ("不再提示"), &notice);
    ASSERT_TRUE (switchEngine (true)) << "engine did not start";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice.isNotEmpty(); }, 5000)) << "no device notice";
    EXPECT_TRUE (notice.contains (utf8 ("Zuvtone设备 麦克风"))) << notice;
    EXPECT_TRUE (notice.contains (utf8 ("Zuvtone设备 音乐"))) << notice;
    EXPECT_TRUE (runMessageLoopUntil ([] { return AppSettings::readText ("DeviceNoticeOff") == "1"; }, 2000));
    EXPECT_FALSE (page().getWindowsToggle().isEnabled());
    // Locked, and the tips say why.
    EXPECT_FALSE (page().getAsioToggle().isEnabled());
    // The locked toggles replace their usual tips with the reason; after the stop the usual tip is
    // back, which is checked at the end.
    for (auto* toggle : { &page().getWindowsToggle(), &page().getAsioToggle() })
        EXPECT_TRUE (toggle->getTooltip().contains (utf8 ("请先关闭音效引擎"))) << toggle->getTooltip();
    // Unlike the mode, the device may be changed while the engine runs; that leads to a restart.
    EXPECT_TRUE (page().getPlaybackBox().isEnabled());
    EXPECT_FALSE (settings().getRestoreButton().isEnabled());
    EXPECT_TRUE (sinkNames().joinIntoString ("\n").contains ("zuvvad_music"));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return settings().getStatusTexts()[0] != "----"; }));
    const auto status = settings().getStatusTexts();
    EXPECT_EQ (status[0], juce::String::fromUTF8 ("正在运行"));
    EXPECT_EQ (status[1], "44100");
    EXPECT_TRUE (status[2].endsWith ("Bit"));

    // The fake microphone's sine moves the meter.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return effects().getLevelMeter().getLeftBar().getLevel() > 0.05; }, 5000));

    ASSERT_TRUE (switchEngine (false)) << "engine did not stop";
    EXPECT_TRUE (page().getWindowsToggle().isEnabled());
    EXPECT_TRUE (page().getAsioToggle().isEnabled());
    EXPECT_TRUE (page().getAsioToggle().getTooltip().contains ("JACK")) << page().getAsioToggle().getTooltip();
    EXPECT_TRUE (settings().getRestoreButton().isEnabled());
    EXPECT_FALSE (sinkNames().joinIntoString ("\n").contains ("zuvvad_music"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return settings().getStatusTexts()[0] == "----"; }));
}

TEST_F (EnginePage, TheStoredSampleRateIsShownAfterARestartAndJackModeRunsAtJacksRate)
{
    // This test needs the JACK server of the test environment and stops here if none answers
    // within 10 seconds.
    ASSERT_TRUE (runCommand ({ "jack_wait", "-w", "-t", "10" }).contains ("available")) << "no JACK server";
    AppSettings::setSampleRate ("48000");
    build();

    auto& audio = main->getRightPanel().getAudioManager();
    auto& asio = main->getRightPanel().getASIOManager();
    EXPECT_EQ (settings().getSampleRateBox().getText(), "48000");
    // The stored rate goes to both managers at once, not only to the one of the current mode.
    EXPECT_EQ (audio.getSampleRate(), 48000);
    EXPECT_EQ (asio.getSampleRate(), 48000);

    ModalAnswer::clickAlertButton (utf8 ("不再提示"));
    ASSERT_TRUE (switchEngine (true)) << "engine did not start at the stored rate";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return settings().getStatusTexts()[0] != "----"; }));
    EXPECT_EQ (settings().getStatusTexts()[1], "48000");
    ASSERT_TRUE (switchEngine (false));

    // JACK runs at its own rate (48000 here): with 44100 chosen the JACK mode follows the server.
    settings().getSampleRateBox().setText ("44100", juce::sendNotificationSync);
    EXPECT_EQ (AppSettings::getSampleRate(), 44100);
    page().getAsioToggle().triggerClick();
    pumpMessages (100);
    ASSERT_EQ (page().getMode(), VSTHostPanel::asioMode);
    ASSERT_TRUE (switchEngine (true)) << "the JACK mode did not follow the server's rate";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return settings().getStatusTexts()[0] != "----"; }));
    // 44100 was chosen, but the engine reports 48000, the rate the server runs at.
    EXPECT_EQ (settings().getStatusTexts()[1], "48000");
    EXPECT_EQ (settings().getSampleRateBox().getText(), "44100") << "the stored choice stays the user's";
    ASSERT_TRUE (switchEngine (false));
}

// The sound server goes away under the running engine (it is stopped by PID)
// and a new one comes up later where the old one was not: the switch shows
// off, one notice says what happened, the new server gets the user's defaults
// from the snapshot, and the engine starts on it.
TEST_F (EnginePage, ALostSoundServerSwitchesTheEngineOffAndTheDefaultsComeBackWithTheServer)
{
    // Starts a sound server with two speakers and a microphone, the same each time, so only the
    // default sink differs. The order counts: the microphone is remapped from the feed's monitor,
    // so the feed must exist first, and a device can be made the default only once it is loaded.
    auto serverWithDefault = [] (const juce::String& sink)
    {
        juce::StringArray lines {
            "load-module module-null-sink sink_name=lost_speakers sink_properties=device.description=Speakers",
            "load-module module-null-sink sink_name=lost_other sink_properties=device.description=Other",
            "load-module module-null-sink sink_name=lost_mic_feed sink_properties=device.description=Feed",
            "load-module module-remap-source source_name=lost_mic master=lost_mic_feed.monitor source_properties=device.description=Microphone",
            "set-default-source lost_mic",
        };
        lines.add ("set-default-sink " + sink);
        return std::make_unique<PulseTestServer> (lines);
    };
    auto first = serverWithDefault ("lost_speakers");
    ASSERT_TRUE (first->isReady());
    // Directs the sound connections of this process to the test's server for as long as the object
    // lives.
    auto address = std::make_unique<ScopedPulseServer> (first->getAddress());

    // Turns off the notice of a first start, so that the only message to answer is the one about
    // the lost server.
    AppSettings::write ("DeviceNoticeOff", "1");
    // The program's look, so the notice's picture shows it as users see it.
    ZuvLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Destroyed before the look it guards, also when an ASSERT leaves the test early, so no
    // default look is left pointing to a dead object.
    struct LookBack { ~LookBack() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } } lookBack;
    build();
    ASSERT_TRUE (switchEngine (true)) << "engine did not start";
    ASSERT_EQ (defaultSink(), "zuvvad_music");

    juce::String notice;
    int notices = 0;
    // Set up before the server ends, as the notice may come at once. It waits up to 30 seconds,
    // longer than the test waits for the text.
    ModalAnswer::next ([&] (juce::Component& modal) {
        ++notices;
        notice = modal.getDescription();
        saveScreenshot (modal, "engine-lost-server");
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (&modal))
            alert->exitModalState (0);
    }, 30000);
    first.reset();   // the server process ends under the engine

    auto& engineSwitch = effects().getEngineSwitch();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice.isNotEmpty(); }, 20000)) << "no notice";
    EXPECT_TRUE (notice.contains (utf8 ("与音频服务的连接中断"))) << notice;
    EXPECT_TRUE (notice.contains (utf8 ("请"))) << notice;   // says what to do
    EXPECT_TRUE (runMessageLoopUntil ([&] { return engineSwitch.isEnabled(); }, 20000));
    EXPECT_FALSE (engineSwitch.getToggleState());
    EXPECT_FALSE (page().isEngineRunning());
    // The dead device must be closed too, or the later start would still find it.
    EXPECT_EQ (main->getRightPanel().getAudioManager().getCurrentAudioDevice(), nullptr);

    // The new server starts with another default; the snapshot's comes back.
    const auto second = serverWithDefault ("lost_other");
    ASSERT_TRUE (second->isReady());
    address.reset();   // the one before gives the variable back first
    address = std::make_unique<ScopedPulseServer> (second->getAddress());
    // The new server began with the other speakers as its default, so finding these shows that the
    // program put the user's choice back, with the engine still off.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return defaultSink() == "lost_speakers"; }, 20000)) << defaultSink();

    ASSERT_TRUE (switchEngine (true)) << "engine did not start again";
    EXPECT_EQ (defaultSink(), "zuvvad_music");
    ASSERT_TRUE (switchEngine (false));
    // Stopping gives the default back to the user's speakers and not to those the new server
    // started with.
    EXPECT_EQ (defaultSink(), "lost_speakers");
    EXPECT_EQ (notices, 1);
}

TEST_F (EnginePage, ADeviceChangeWhileRunningRestartsAndKeepsTheSwitchOn)
{
    // pactl prints the number of the loaded module, which is kept for unloading it at the end.
    const auto module = runCommand ({ "pactl", "load-module", "module-null-sink", "sink_name=second_speakers",
                                      "sink_properties=device.description=Second" });
    build();
    ASSERT_TRUE (switchEngine (true));

    auto& box = page().getPlaybackBox();
    ASSERT_GT (box.getNumItems(), 0);
    ASSERT_GT (box.getNumItems(), 1);
    // Picks whichever of the first two entries is not selected, so it is a real change. It is sent
    // synchronously, so the next line sees the switch before the message loop can finish the
    // restart.
    box.setSelectedItemIndex (box.getSelectedItemIndex() == 0 ? 1 : 0, juce::sendNotificationSync);
    EXPECT_FALSE (effects().getEngineSwitch().isEnabled()) << "switch stays disabled while restarting";

    // The switch is enabled again only when the restart is over, so the checks below see its
    // result.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return effects().getEngineSwitch().isEnabled(); }, 20000));
    EXPECT_TRUE (effects().getEngineSwitch().getToggleState());
    EXPECT_TRUE (page().isEngineRunning());
    EXPECT_NE (main->getRightPanel().getAudioManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (AppSettings::getDefaultInternalPlayDevice().isEmpty());

    ASSERT_TRUE (switchEngine (false));
    runCommand ({ "pactl", "unload-module", module });
    runCommand ({ "pactl", "set-default-sink", "fake_speakers" });   // as the environment started
}

TEST_F (EnginePage, AJackStartWithoutAServerIsRefusedShownAndUndone)
{
    // A JACK server name nobody runs: this process sees no JACK server at all.
    const auto server = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
    ::setenv ("JACK_DEFAULT_SERVER", "zuv-nobody-runs-this", 1);
    AppSettings::setDefaultInternalDeviceType ("2");
    // Noted before the start, to compare after the failed one has been undone.
    const auto sinkBefore = defaultSink();

    build();
    EXPECT_EQ (page().getMode(), VSTHostPanel::asioMode);
    EXPECT_TRUE (page().getAsioToggle().getToggleState());
    EXPECT_EQ (page().getAsioDriverBox().getNumItems(), 0);
    EXPECT_EQ (page().getAsioDriverBox().getTextWhenNothingSelected(), utf8 ("未检测到JACK服务"));

    juce::String alert;
    ModalAnswer::clickAlertButton ("OK", &alert);
    // Clicked directly: switchEngine (true) would wait for a running engine, which does not come
    // here.
    effects().getEngineSwitch().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alert.isNotEmpty(); }, 20000)) << "the failure showed nothing";
    EXPECT_TRUE (alert.contains (utf8 ("未检测到JACK服务"))) << alert;

    // The undoing goes on after the message, and the enabled switch marks its end; the checks of
    // the sinks only make sense after that.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return effects().getEngineSwitch().isEnabled(); }, 10000));
    EXPECT_FALSE (effects().getEngineSwitch().getToggleState());
    EXPECT_FALSE (page().isEngineRunning());
    EXPECT_TRUE (page().getAsioToggle().isEnabled());
    EXPECT_EQ (main->getRightPanel().getASIOManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (defaultSink(), sinkBefore) << "the system's default must be back";
    EXPECT_FALSE (sinkNames().joinIntoString ("\n").contains ("zuvvad_")) << "the card must be gone";

    // Puts the server name back, or removes the variable if there was none, since an empty name is
    // not the same as no name.
    if (server.isNotEmpty())
        ::setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    else
        ::unsetenv ("JACK_DEFAULT_SERVER");
}

TEST_F (EnginePage, PurificationSlidersMoveParametersSixAndSevenOfTheEnginesDenoisers)
{
    // The de-noise module as the build ships it, in the data folder's "comps".
    ASSERT_TRUE (juce::File (ZUV_DENOISE_PLUGIN).copyFileTo (home.file ("comps/" + OutsideProcessors::denoiserFileName())));
    build();

    auto& audio = main->getRightPanel().getAudioManager();
    auto& asio = main->getRightPanel().getASIOManager();
    ASSERT_TRUE (audio.hasDenoisers());
    ASSERT_TRUE (asio.hasDenoisers());

    // The parameters below run from 0 to 1: 10 has to arrive as 0.4 and 20 as 0.8, in both cases
    // the slider's value divided by 25.
    settings().getThresholdSlider().setValue (10.0, juce::sendNotificationSync);
    settings().getDepthSlider().setValue (20.0, juce::sendNotificationSync);

    // Each manager has a denoiser for each of the two channels, and all four must follow the
    // sliders, though the engine is not running.
    for (EngineDeviceManager* manager : { (EngineDeviceManager*) &audio, (EngineDeviceManager*) &asio })
        for (int channel : { 0, 1 })
        {
            const auto& parameters = manager->getDenoiser (channel)->getParameters();
            EXPECT_FLOAT_EQ (parameters[6]->getValue(), 0.4f);
            EXPECT_FLOAT_EQ (parameters[7]->getValue(), 0.8f);
        }
}
