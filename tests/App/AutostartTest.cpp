// Starting with the session: the autostart entry as the desktop reads it
// (desktop-file-validate), started as a session starts it (dex), and the
// program it starts: hidden in the tray, the engine on when asked.

#include "App/AppSettings.h"
#include "App/Autostart.h"
#include "App/ServiceConfig.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWindow.h"
#include "App/UI/MyTray.h"
#include "Platform/DBusSession.h"
#include "support/MessageLoop.h"
#include "support/NotifierWatcher.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <csignal>

namespace
{
    /** XDG_CONFIG_HOME in a folder of the test's own. */
    struct TempConfigHome
    {
        TempConfigHome()
        {
            folder = juce::File::createTempFile ("zuv-config");
            folder.createDirectory();
            setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        ~TempConfigHome()
        {
            unsetenv ("XDG_CONFIG_HOME");
            folder.deleteRecursively();
        }
        juce::File folder;
    };

    struct Outcome { int exitCode; juce::String output; };

    /** dex returns once it has started the entry's program; that program
        keeps no pipe of ours open. */
    Outcome startEntry (const juce::StringArray& starter, const juce::File& entry)
    {
        // The output goes to a file: the started program would keep a pipe open.
        const auto log = entry.getSiblingFile ("starter.log");
        juce::StringArray shell { "/bin/sh", "-c", "exec \"$@\" > '" + log.getFullPathName() + "' 2>&1", "sh" };
        shell.addArray (starter);
        shell.add (entry.getFullPathName());
        ProgramProcess started (shell, {});
        const int code = started.waitForExit (20000);
        return { code, log.loadFileAsString() };
    }

    Outcome run (const juce::StringArray& command)
    {
        juce::ChildProcess child;
        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, "could not start " + command[0] };
        auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (20000);
        return { (int) child.getExitCode(), output };
    }

    bool waitFor (std::function<bool()> condition, int timeoutMs = 20000)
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

    bool cardExists()
    {
        return run ({ "pactl", "list", "short", "sinks" }).output.contains ("zuvvad_music");
    }

    void clickMenu (const std::string& service, int id)
    {
        DBusSession bus;
        auto* call = dbus_message_new_method_call (service.c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event");
        DBusMessageIter in;
        dbus_message_iter_init_append (call, &in);
        dbus_int32_t i = id;
        const char* kind = "clicked";
        dbus_uint32_t time = 0;
        dbus_message_iter_append_basic (&in, DBUS_TYPE_INT32, &i);
        dbus_message_iter_append_basic (&in, DBUS_TYPE_STRING, &kind);
        DBusSession::appendVariantInt (&in, 0);
        dbus_message_iter_append_basic (&in, DBUS_TYPE_UINT32, &time);
        if (auto* reply = bus.call (call))
            dbus_message_unref (reply);
        dbus_message_unref (call);
    }
}

// Paths a user's program may lie in; the session must start exactly that file.
// Two starters: dex, and GLib's (gio launch: what GNOME's session runs). dex
// takes no backslash escapes inside quotes, so the path with $ ` " \ is only
// started through GLib, which follows the desktop entry rules.
TEST (Autostart, EntryIsValidAndTheSessionStartsExactlyTheProgramWithItsFlags)
{
    TempConfigHome config;
    const struct { const char* folder; bool dexToo; } cases[] = {
        { "plain", true },
        { "My Programs", true },
        { "odd $HOME `x` \"q\" back\\slash", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        const auto dir = config.folder.getChildFile ("bin").getChildFile (c.folder);
        ASSERT_TRUE (dir.createDirectory());
        const auto program = dir.getChildFile ("Zuvtone");
        const auto record = config.folder.getChildFile ("started.txt");
        // A stand-in that writes its own path and arguments, one a line.
        program.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.getFullPathName() + "'\n",
                                 false, false, "\n");
        program.setExecutePermission (true);

        for (const bool engineOn : { false, true })
        {
            ASSERT_TRUE (Autostart::enable (program, engineOn));
            const auto entry = Autostart::entryFile();
            EXPECT_EQ (entry, config.folder.getChildFile ("autostart/zuvtone.desktop"));
            const auto validation = run ({ "desktop-file-validate", entry.getFullPathName() });
            EXPECT_EQ (validation.exitCode, 0) << validation.output;
            EXPECT_TRUE (validation.output.trim().isEmpty()) << validation.output;
            EXPECT_TRUE (Autostart::isEnabled());
            EXPECT_EQ (Autostart::startsEngine(), engineOn);

            juce::StringArray expected { program.getFullPathName(), Autostart::startHiddenFlag };
            if (engineOn)
                expected.add (Autostart::engineOnFlag);

            std::vector<juce::StringArray> starters { juce::StringArray { "gio", "launch" } };
            if (c.dexToo)
                starters.push_back (juce::StringArray { "dex" });
            for (const auto& starter : starters)
            {
                SCOPED_TRACE (starter[0]);
                record.deleteFile();
                const auto outcome = startEntry (starter, entry);
                ASSERT_EQ (outcome.exitCode, 0) << outcome.output;
                ASSERT_TRUE (waitFor ([&] { return record.loadFileAsString().endsWithChar ('\n'); }, 10000));
                EXPECT_EQ (juce::StringArray::fromLines (record.loadFileAsString().trimEnd()), expected);
            }
        }
    }

    // The desktop's own switch for the entry, then removing the option.
    Autostart::entryFile().appendText ("Hidden=true\n");
    EXPECT_FALSE (Autostart::isEnabled());
    EXPECT_TRUE (Autostart::disable());
    EXPECT_FALSE (Autostart::entryFile().exists());
    EXPECT_TRUE (Autostart::disable()) << "nothing left to remove is no failure";
}

TEST (Autostart, SettingsTogglesWriteAndRemoveTheEntry)
{
    TempConfigHome config;
    TempProgramFolder home;
    auto main = std::make_unique<MainComponent>();
    auto& content = main->getRightPanel().getSettingPanel().getContent();
    auto& autostart = content.getAutostartToggle();
    auto& engine = content.getAutostartEngineToggle();
    EXPECT_FALSE (autostart.getToggleState());
    EXPECT_FALSE (engine.isEnabled()) << "the engine choice belongs to autostart";

    autostart.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return Autostart::isEnabled(); }));
    EXPECT_FALSE (Autostart::startsEngine());
    EXPECT_TRUE (engine.isEnabled());

    engine.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return Autostart::startsEngine(); }));
    EXPECT_TRUE (Autostart::entryText (juce::File::getSpecialLocation (juce::File::currentExecutableFile), true)
                 == Autostart::entryFile().loadFileAsString());

    autostart.triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([] { return ! Autostart::entryFile().exists(); }));
    EXPECT_FALSE (engine.isEnabled());
    main = nullptr;
    pumpMessages (20);
}

// The real program started by dex from its entry, on a desktop with a tray
// watcher: it stays hidden, its icon registers, the engine runs; "退出" ends it
// and takes the card down.
TEST (Autostart, TheSessionStartsTheProgramHiddenInTheTrayWithTheEngineOn)
{
    TempConfigHome config;
    TempProgramFolder home;
    PrivateSessionBus bus;
    ASSERT_TRUE (bus.isUp());
    NotifierWatcher watcher;
    ASSERT_TRUE (watcher.isUp());
    ASSERT_TRUE (ServiceConfig::write (ServiceConfig::getDefaultFile(), "http://127.0.0.1:9/", "http://127.0.0.1:9/news",
                                       "http://127.0.0.1:9/account"));
    AppSettings::write ("DeviceNoticeOff", "1");
    ASSERT_FALSE (cardExists());

    ASSERT_TRUE (Autostart::enable (juce::File (ZUV_PROGRAM), true));
    ASSERT_EQ (startEntry ({ "dex" }, Autostart::entryFile()).exitCode, 0);

    const auto items = watcher.waitForItems (1, 30000);
    ASSERT_EQ (items.size(), 1u) << "the program's tray icon did not register";
    const int pid = juce::String (items[0]).fromLastOccurrenceOf ("StatusNotifierItem-", false, false)
                        .upToFirstOccurrenceOf ("-", false, false).getIntValue();
    ASSERT_GT (pid, 0);

    const auto title = AssistantApplication::MainWindow::displayTitle();
    EXPECT_TRUE (waitFor ([&] { return ! findWindows (title, false).isEmpty(); })) << "no main window at all";
    EXPECT_TRUE (waitFor ([&] { return cardExists(); })) << "the engine did not start";
    EXPECT_TRUE (findWindows (title, true).isEmpty()) << "the window shows though the session started it hidden";

    clickMenu (items[0], MyTray::quitApplication);
    EXPECT_TRUE (waitFor ([&] { return ::kill (pid, 0) != 0; })) << "the program did not quit";
    if (::kill (pid, 0) == 0)
        ::kill (pid, SIGKILL);   // the program this test started
    EXPECT_FALSE (cardExists()) << "quitting must take the card down";
}
