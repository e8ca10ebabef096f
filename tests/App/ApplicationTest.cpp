// The application shell with real windows under Xvfb: the program itself for
// single-instance and quit behaviour, the window classes in-process for the
// close button and the tray menu.

#include "App/AppTexts.h"
#include "App/ServiceConfig.h"
#include "App/UI/MainWindow.h"
#include "App/UI/MyTray.h"
#include "App/SoundCache.h"
#include "Platform/WindowState.h"
#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include "Platform/InstanceSocket.h"
#include "Rack/EffectFileFormat.h"

#include <gtest/gtest.h>
#include <csignal>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Shared by the window searches for the main window below, both in the started program and
    // in-process.
    const juce::String title = AssistantApplication::MainWindow::displayTitle();

    // Checks the condition at least once, then every 50 ms until the time is up. It sleeps without
    // running the message loop, so it suits conditions in another process; the in-process tests
    // below use runMessageLoopUntil instead.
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

    // ZUV_HOME points the started program to the test's own folder. Two starts with the same
    // folder count as the same instance, which the second-start test relies on.
    juce::StringPairArray programEnvironment (const TempProgramFolder& home)
    {
        juce::StringPairArray env;
        env.set ("ZUV_HOME", home.folder().getFullPathName());
        return env;
    }

    // Call it after the TempProgramFolder is made and before the program starts. A failed ASSERT
    // in here leaves only this helper and not the calling test.
    void writeServiceConfig()
    {
        ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://127.0.0.1:9/", "http://127.0.0.1:9/news",
                                           "http://127.0.0.1:9/account"));
    }
}

TEST (Application, WithoutServiceConfigurationItExitsWithAnErrorAndNoWindow)
{
    // writeServiceConfig() is left out on purpose: the missing configuration is the case under
    // test.
    TempProgramFolder home;
    ProgramProcess program ({ ZUV_PROGRAM }, programEnvironment (home));
    EXPECT_EQ (program.waitForExit (10000), 1);
    // With false the search also finds windows that are not shown, so even a hidden main window
    // would fail this.
    EXPECT_TRUE (findWindows (title, false).isEmpty());
}

TEST (Application, SecondStartBringsTheFirstWindowBackAndExits)
{
    TempProgramFolder home;
    writeServiceConfig();

    // Started where no JACK server runs, it says nothing about JACK on its error output.
    auto environment = programEnvironment (home);
    environment.set ("JACK_DEFAULT_SERVER", "zuv-nobody-runs-this");
    const auto errors = home.file ("stderr.txt");
    // The shell is needed for the redirection only. exec replaces it with the program under the
    // same process number, so the SIGTERM and the exit code below belong to the program and not to
    // a shell around it.
    ProgramProcess first ({ "/bin/sh", "-c", juce::String ("exec '") + ZUV_PROGRAM + "' 2> '" + errors.getFullPathName() + "'" },
                          environment);
    ASSERT_TRUE (waitFor ([] { return findWindows (title, true).size() == 1; })) << "main window did not appear";
    // The pictures are not put there by the test; the program has to write them into its empty
    // folder while starting.
    EXPECT_TRUE (home.file ("images/init-dlg.jpg").existsAsFile());
    EXPECT_TRUE (home.file ("images/tray-icon.png").existsAsFile());

    // Asked again while it is still shown: on a busy machine the window manager may not have taken the window on yet.
    ASSERT_TRUE (waitFor ([] {
        // Each round looks again: no shown window means it is done, otherwise it asks once more to
        // minimise and allows 200 ms for that. A window that is already minimised at the start of
        // a round ends the wait too.
        const auto shown = findWindows (title, true);
        if (shown.isEmpty())
            return true;
        runCommand ({ "xdotool", "windowminimize", shown[0] }, 2000);
        juce::Thread::sleep (200);
        return findWindows (title, true).isEmpty();
    })) << "window did not minimise";

    // Uses the same folder as the first, so it finds the running instance, hands over and ends
    // with 0 in place of opening a window.
    ProgramProcess second ({ ZUV_PROGRAM }, programEnvironment (home));
    EXPECT_EQ (second.waitForExit (10000), 0);
    EXPECT_TRUE (waitFor ([] { return findWindows (title, true).size() == 1; })) << "first window not brought back";
    // Counts hidden windows too: a second main window, shown or not, would make it 2.
    EXPECT_EQ (findWindows (title, false).size(), 1);
    EXPECT_TRUE (first.isRunning());

    // A quit request (as from the tray's menu) ends the first instance cleanly.
    first.sendSignal (SIGTERM);
    EXPECT_EQ (first.waitForExit (10000), 0);
    // Read after the exit, so the file holds all the program wrote, its shutdown included.
    EXPECT_FALSE (errors.loadFileAsString().containsIgnoreCase ("server")) << errors.loadFileAsString();
}

namespace
{
    /** A hand-over as a second start makes it, with plain system calls (also used after fork). */
    struct RawHandOver
    {
        // Builds an abstract socket address: the first byte of sun_path stays zero and the name
        // follows without a terminator. The length has to count exactly the bytes used, as each
        // one belongs to an abstract name: a name of 10 bytes gives the offset of sun_path plus
        // 11. The name must fit in sun_path less that first byte.
        explicit RawHandOver (const std::string& socketName)
        {
            address.sun_family = AF_UNIX;
            std::memcpy (address.sun_path + 1, socketName.data(), socketName.size());
            length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + socketName.size());
        }

        /** Sends the text and waits until the instance closes its side; false when nobody listened. */
        bool send (const char* text) const
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::connect (fd, reinterpret_cast<const sockaddr*> (&address), length) != 0)
                return false;
            (void) ::send (fd, text, std::strlen (text), MSG_NOSIGNAL);
            ::shutdown (fd, SHUT_WR);
            // The shutdown above marks the end of the text for the reader while this side can
            // still receive. The loop discards what comes and ends when the instance closes the
            // connection or the read fails.
            char c;
            while (::recv (fd, &c, 1, 0) > 0) {}
            ::close (fd);
            // True says the text was handed to a listener, not that the instance accepted it; the
            // callers look for the imported file to learn that.
            return true;
        }

        // Zeroed here, which also supplies the leading zero byte that makes the name abstract.
        sockaddr_un address {};
        socklen_t length = 0;
    };

    /** Runs the hand-over as the user "nobody"; its exit code says whether it connected. */
    int sendAsNobody (const RawHandOver& handOver, const char* text)
    {
        // The child of a fork in a process with threads may rely on little more than plain system
        // calls until it ends, hence the raw socket code above.
        const auto child = ::fork();
        if (child == 0)
        {
            // The order matters: groups first, then the group id, the user id last, because after
            // giving up root the process may no longer change its groups. Exit code 3 means the
            // change of user failed, 1 that nobody listened, 0 that the text was sent. _exit skips
            // the exit handlers and buffered output inherited from the test process.
            if (::setgroups (0, nullptr) != 0 || ::setresgid (65534, 65534, 65534) != 0 || ::setresuid (65534, 65534, 65534) != 0)
                ::_exit (3);
            ::_exit (handOver.send (text) ? 0 : 1);
        }
        int status = 0;
        ::waitpid (child, &status, 0);
        // A child ended by a signal has no exit code and gives -1, which matches none of the codes
        // above.
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
}

TEST (Application, HandOversComeOnlyFromTheSameUserOneAtATimeAndAQuitStillEndsIt)
{
    TempProgramFolder home;
    writeServiceConfig();
    ProgramProcess program ({ ZUV_PROGRAM }, programEnvironment (home));
    ASSERT_TRUE (waitFor ([] { return findWindows (title, true).size() == 1; })) << "main window did not appear";

    // The socket object is made here only to ask for the name, which depends on the program
    // folder, so it must be given the same folder as the program.
    const RawHandOver handOver (InstanceSocket ("zuv", home.folder().getFullPathName()).getName());

    // Another user's process offers an effect anyone may read: it is not imported.
    if (::getuid() == 0)
    {
        // Lies outside the test's own folder and is opened to everyone below, so that file
        // permissions cannot be what keeps the effect out. The whole part needs root, as only root
        // can become another user.
        const auto shared = juce::File ("/tmp").getNonexistentChildFile ("zuv-shared-", "");
        ASSERT_TRUE (shared.createDirectory());
        shared.setExecutePermission (true);
        const auto effect = shared.getChildFile ("foreign.efx");
        const auto xml = juce::parseXML (juce::File (ZUV_SOURCE_DIR "/data/effects/default-effect.xml"));
        // A properly encoded effect made from the shipped default one. Were it damaged, its
        // absence after the hand-over would prove nothing about the sender.
        ASSERT_TRUE (effect.replaceWithData (EffectFileFormat::encode (*xml).getData(), EffectFileFormat::encode (*xml).getSize()));
        ::chmod (shared.getFullPathName().toRawUTF8(), 0755);
        ::chmod (effect.getFullPathName().toRawUTF8(), 0644);

        // 0 means the other user did connect: the instance has to turn the request down after the
        // connection, not by being out of reach.
        EXPECT_EQ (sendAsNobody (handOver, effect.getFullPathName().toRawUTF8()), 0) << "nobody could not connect";
        // The same user's effect after it: once that is imported, the other had its turn.
        const auto mine = home.file ("mine.efx");
        // The same bytes under another name, so the sender is the difference between the import
        // that works and the one that does not.
        ASSERT_TRUE (effect.copyFileTo (mine));
        ASSERT_TRUE (handOver.send (mine.getFullPathName().toRawUTF8()));
        EXPECT_TRUE (waitFor ([&] { return home.file (juce::String::fromUTF8 ("effect/导入/mine.efx")).existsAsFile(); }));
        EXPECT_FALSE (home.file (juce::String::fromUTF8 ("effect/导入/foreign.efx")).exists());
        shared.deleteRecursively();
    }

    // A flood of hand-overs of a file that is no effect: one message, not a stack of them.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE (handOver.send ("/etc/passwd"));
    const auto alertTitle = juce::String::fromUTF8 ("提示");
    ASSERT_TRUE (waitFor ([&] { return ! findWindows (alertTitle, true).isEmpty(); })) << "no message shown";
    EXPECT_EQ (findWindows (alertTitle, true).size(), 1);

    // Sent while the message box is still open: a modal box must not hold up the quit.
    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (15000), 0) << "the program did not end on SIGTERM";
}

TEST (Application, StartsOnDamagedUserFilesSaysWhatItDidAndQuits)
{
    TempProgramFolder home;
    writeServiceConfig();

    // set.ini as a Windows editor saves it (UTF-16 with its mark), the sign-in
    // record a FIFO nobody writes to, JUCE's settings file a link to /dev/zero.
    const std::u16string settings = u"[set]\r\nMusicVol=33\r\nAssistSoundDevice=耳机\r\n";
    // writeShort puts the low byte first, so the mark 0xfeff becomes the bytes FF FE and the text
    // is UTF-16 little-endian. The 42 units of the text and the mark make 86 bytes.
    juce::MemoryOutputStream utf16;
    utf16.writeShort ((short) 0xfeff);
    for (auto unit : settings)
        utf16.writeShort ((short) unit);
    ASSERT_TRUE (home.file ("setting/set.ini").replaceWithData (utf16.getData(), utf16.getDataSize()));
    // A plain open for reading of a FIFO without a writer blocks, so a program that just opened
    // this record would hang before its window appears.
    ASSERT_EQ (::mkfifo (home.file ("sound_cache.data").getFullPathName().toRawUTF8(), 0600), 0);
    const auto userHome = home.file ("user");
    ASSERT_TRUE (userHome.getChildFile (".zuvtonic2022").createDirectory());
    // Reading the link's target to its end would not finish, since /dev/zero keeps delivering
    // bytes.
    const auto juceSettings = userHome.getChildFile (".zuvtonic2022/zuvtonic2022.settings");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (juceSettings, true));

    auto environment = programEnvironment (home);
    // Moves the user's home into the test folder, where the prepared settings link lies.
    environment.set ("HOME", userHome.getFullPathName());
    ProgramProcess program ({ ZUV_PROGRAM }, environment);
    ASSERT_TRUE (waitFor ([] { return findWindows (title, true).size() == 1; })) << "main window did not appear";
    EXPECT_TRUE (waitFor ([] { return ! findWindows (juce::String::fromUTF8 ("提示"), true).isEmpty(); })) << "nothing said";

    const auto repaired = home.file ("setting/set.ini").loadFileAsString();
    EXPECT_TRUE (repaired.contains ("MusicVol=33")) << repaired;
    EXPECT_TRUE (repaired.contains (juce::String::fromUTF8 ("AssistSoundDevice=耳机"))) << repaired;
    // The damaged original is kept beside the repaired file with all its bytes, so nothing of the
    // user's is lost by the repair.
    EXPECT_EQ (home.file ("setting/set.ini.bad").getSize(), (juce::int64) utf16.getDataSize());
    // The link itself was moved aside. Following it to copy the contents would have run into the
    // endless device.
    EXPECT_TRUE (userHome.getChildFile (".zuvtonic2022/zuvtonic2022.settings.bad").isSymbolicLink());

    program.sendSignal (SIGTERM);
    EXPECT_EQ (program.waitForExit (15000), 0) << "the program did not end on SIGTERM";
}

TEST (MainWindow, CloseButtonHidesAndTheTrayMenuBringsItBack)
{
    TempProgramFolder home;
    auto window = std::make_unique<AssistantApplication::MainWindow>();
    ASSERT_TRUE (window->isVisible());
    EXPECT_EQ (window->getMainComponent()->getWidth(), 820);
    EXPECT_EQ (window->getMainComponent()->getHeight(), 700);
    EXPECT_EQ (window->getName(), title);
    EXPECT_EQ (title.length(), 23);

    // Closing only hides here, so the tray below can go on using the same window object.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());

    MyTray tray (window.get());
    // A JUCE popup menu reports 0 when it is closed without a choice, so 0 must change nothing.
    tray.handleMenuResult (0);   // dismissed
    EXPECT_FALSE (window->isVisible());
    tray.handleMenuResult (MyTray::showMainWindow);
    EXPECT_TRUE (window->isVisible());

    const auto menu = MyTray::createMenu();
    // Walks the menu in order and checks the ids as plain numbers: 3 for showing the window comes
    // first, 2 for quitting second, and then the menu ends.
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 3);
    EXPECT_EQ (items.getItem().text, juce::String::fromUTF8 ("显示主界面"));
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 2);
    EXPECT_EQ (items.getItem().text, juce::String::fromUTF8 ("退出"));
    EXPECT_FALSE (items.next());

    window.reset();
    pumpMessages (50);
}

TEST (MainWindow, WithoutATrayTheCloseButtonAsksToMinimiseOrQuitAndCanRememberTheAnswer)
{
    TempProgramFolder home;
    AssistantApplication app;   // the instance a quit goes to (not started)
    auto window = std::make_unique<AssistantApplication::MainWindow>();
    window->setHideOnClose (false);   // as without a tray host
    pumpMessages (200);

    // Presses close and runs the message loop until the question exists, as it does not have to be
    // there when closeButtonPressed() returns. Gives null after 3 seconds. Each closing asks anew,
    // so the pointer is fetched again every time.
    auto ask = [&]() -> juce::AlertWindow* {
        window->closeButtonPressed();
        return runMessageLoopUntil ([&] { return window->getCloseQuestion() != nullptr; }, 3000) ? window->getCloseQuestion() : nullptr;
    };

    // Asked over the window; "最小化" once, nothing remembered.
    auto* question = ask();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getDescription().contains (juce::String::fromUTF8 ("最小化还是退出?")));
    // Centred on the window, with 3 pixels allowed for rounding and the window manager.
    EXPECT_LE (question->getBounds().getCentre().getDistanceFrom (window->getBounds().getCentre()), 3);
    question->triggerButtonClick (juce::String::fromUTF8 ("最小化"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window->isMinimised(); }, 3000));
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_EQ (AssistantApplication::MainWindow::getCloseChoice(), AssistantApplication::MainWindow::closeAsks);

    // "取消" keeps the window as it is.
    window->bringBack();
    // The window manager restores the window in its own time, and the next question should be
    // asked over a window that is back.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! window->isMinimised(); }, 3000));
    question = ask();
    ASSERT_NE (question, nullptr);
    question->triggerButtonClick (juce::String::fromUTF8 ("取消"));
    // Nothing is expected to change, so there is no condition to wait for; the pause gives a wrong
    // reaction the time to show.
    pumpMessages (100);
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isMinimised());

    // "退出" remembered: quits now, and the next close quits without asking.
    question = ask();
    ASSERT_NE (question, nullptr);
    juce::ToggleButton* remember = nullptr;
    // A std::function, because the lambda has to call itself: the tick box may lie at any depth in
    // the question. If there were several, the last one found would be used.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* t = dynamic_cast<juce::ToggleButton*> (child))
                remember = t;
            find (*child);
        }
    };
    find (*question);
    ASSERT_NE (remember, nullptr);
    // No notification is sent, so the choice has to be read from the box when the button is
    // clicked.
    remember->setToggleState (true, juce::dontSendNotification);
    question->triggerButtonClick (juce::String::fromUTF8 ("退出"));
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 3000));
    EXPECT_EQ (AssistantApplication::MainWindow::getCloseChoice(), AssistantApplication::MainWindow::closeQuits);

    window.reset();
}

TEST (MainWindow, ARememberedCloseChoiceIsDoneWithoutAsking)
{
    TempProgramFolder home;
    // Stored before the window is made and after the temporary folder, so the choice goes into the
    // test's settings.
    AssistantApplication::MainWindow::setCloseChoice (AssistantApplication::MainWindow::closeMinimises);
    AssistantApplication::MainWindow window;
    window.setHideOnClose (false);
    pumpMessages (200);
    window.closeButtonPressed();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window.isMinimised(); }, 3000));
    // Checked after the window has minimised, when a question would already have been created.
    EXPECT_EQ (window.getCloseQuestion(), nullptr);
}

TEST (MainWindow, RemembersTheSignedInAccountFromTheStartUpThread)
{
    TempProgramFolder home;
    // Has to be written before the window is made, since the window starts the reading.
    SoundCache::write (1, juce::String::fromUTF8 ("小明"), {}, true);

    AssistantApplication::MainWindow window;
    // The name is read on another thread and reaches the component later, so the message loop must
    // run while waiting.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.getMainComponent()->getSignedInAccount().isNotEmpty(); }, 5000));
    EXPECT_EQ (window.getMainComponent()->getSignedInAccount(), juce::String::fromUTF8 ("小明"));
}

TEST (MyTray, QuitItemAsksTheApplicationToQuit)
{
    TempProgramFolder home;
    AssistantApplication app;   // the application instance the tray talks to (not started)
    auto window = std::make_unique<AssistantApplication::MainWindow>();
    MyTray tray (window.get());

    // Shows that no quit is pending beforehand, so the flag found below comes from the menu item.
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    tray.handleMenuResult (MyTray::quitApplication);
    pumpMessages (50);
    EXPECT_TRUE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    window.reset();
}

TEST (MainWindow, DoubleClickOnTheStripMaximisesAndRestoresAndAMaximisedWindowDoesNotDrag)
{
    TempProgramFolder home;
    AssistantApplication::MainWindow window;
    pumpMessages (300);

    auto& strip = window.getMainComponent()->getLeftPanel();
    const auto background = strip.localPointToGlobal (juce::Point<int> (30, 620));
    // Sends real X events through xdotool, then runs the message loop for 150 ms so that the
    // window handles them before the next step.
    auto xdo = [] (juce::StringArray args) { args.insert (0, "xdotool"); runCommand (args); pumpMessages (150); };

    xdo ({ "mousemove", juce::String (background.x), juce::String (background.y) });
    // Two clicks 80 ms apart, close enough to count as a double click.
    xdo ({ "click", "--repeat", "2", "--delay", "80", "1" });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return isWindowMaximised (window.getPeer()); }, 3000)) << "double click did not maximise";

    const auto maximisedBounds = window.getBounds();
    // Worked out again because maximising moved the strip on the screen; the earlier point may now
    // lie elsewhere.
    const auto from = strip.localPointToGlobal (juce::Point<int> (30, 620));
    xdo ({ "mousemove", juce::String (from.x), juce::String (from.y) });
    xdo ({ "mousedown", "1" });
    xdo ({ "mousemove", juce::String (from.x + 60), juce::String (from.y + 40) });
    xdo ({ "mouseup", "1" });
    EXPECT_EQ (window.getBounds(), maximisedBounds);

    // The drag left the pointer 60 pixels right and 40 below, so it goes back to the strip's
    // background before the second double click.
    xdo ({ "mousemove", juce::String (from.x), juce::String (from.y) });
    xdo ({ "click", "--repeat", "2", "--delay", "80", "1" });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! isWindowMaximised (window.getPeer()); }, 3000)) << "double click did not restore";
}
