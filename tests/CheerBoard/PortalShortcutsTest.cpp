// Global hotkeys through the desktop portal: the real xdg-desktop-portal on a
// private session bus, a GlobalShortcuts backend made for the test behind it.
// The program binds its key codes, the backend "presses" them, the board plays.

#include "CheerBoard/HotkeyShortcuts.h"
#include "CheerBoard/KeyCode.h"
#include "App/MyMessage.h"
#include "CheerBoard/UI/LocalSoundList.h"
#include "Platform/PortalShortcuts.h"
#include "BoardTestSupport.h"
#include "ShortcutsPortalBackend.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <thread>

namespace
{
    using BoardTest::waitFor;

    /** run() on a thread of its own, collecting activations and bind results. */
    struct PortalRun
    {
        explicit PortalRun (PortalShortcuts::ShortcutSource source)
        {
            portal.arm();
            thread = std::thread ([this, source] {
                ran = portal.run (source,
                    [this] (const std::string& id) { const std::lock_guard<std::mutex> l (lock); activated.push_back (id); },
                    [this] (PortalShortcuts::BindResult r, const std::vector<std::string>& ids) {
                        const std::lock_guard<std::mutex> l (lock);
                        results.push_back (r);
                        boundIds = ids;
                    });
                finished = true;
            });
        }
        ~PortalRun() { portal.stop(); if (thread.joinable()) thread.join(); }

        bool wasActivated (const std::string& id)
        {
            return waitFor ([&] { const std::lock_guard<std::mutex> l (lock);
                                  return std::find (activated.begin(), activated.end(), id) != activated.end(); });
        }

        PortalShortcuts portal;
        std::thread thread;
        std::mutex lock;
        std::vector<std::string> activated, boundIds;
        std::vector<PortalShortcuts::BindResult> results;
        std::atomic<bool> ran { false }, finished { false };
    };
}

TEST (PortalShortcuts, BindsThroughTheRealPortalAndHearsActivations)
{
    ShortcutsPortalBackend backend;
    ASSERT_TRUE (backend.isUp());
    EXPECT_TRUE (PortalShortcuts::isOffered());

    std::mutex sourceLock;
    std::vector<PortalShortcuts::Shortcut> shortcuts {
        { "key-4259846", "Applause\\Big", "CTRL+SHIFT+a" },
        { "key-6356992", "Laugh\\Short", "KP_1" },
    };
    PortalRun run ([&] { const std::lock_guard<std::mutex> l (sourceLock); return shortcuts; });

    std::vector<ShortcutsPortalBackend::Binding> bound;
    ASSERT_TRUE (backend.waitForBindings (1, bound));
    ASSERT_EQ (bound.size(), 2u);
    EXPECT_EQ (bound[0].id, "key-4259846");
    EXPECT_EQ (bound[0].trigger, "CTRL+SHIFT+a");
    EXPECT_EQ (bound[0].description, "Applause\\Big");
    EXPECT_EQ (bound[1].trigger, "KP_1");
    ASSERT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (run.lock); return ! run.results.empty(); }));
    EXPECT_EQ (run.results.front(), PortalShortcuts::BindResult::bound);

    backend.press ("key-6356992");
    EXPECT_TRUE (run.wasActivated ("key-6356992"));

    // A changed table is bound again in a new session; the old one is closed,
    // and activations of the new session arrive.
    {
        const std::lock_guard<std::mutex> l (sourceLock);
        shortcuts = { { "key-7340032", "Drum\\Roll", "F1" } };
    }
    run.portal.rebind();
    ASSERT_TRUE (backend.waitForBindings (2, bound));
    ASSERT_EQ (bound.size(), 1u);
    EXPECT_EQ (bound[0].trigger, "F1");
    EXPECT_TRUE (waitFor ([&] { return backend.closedSessions() >= 1; }));
    backend.press ("key-7340032");
    EXPECT_TRUE (run.wasActivated ("key-7340032"));

    run.portal.stop();
    run.thread.join();
    EXPECT_TRUE (run.ran);
}

TEST (PortalShortcuts, WithoutThePortalRunFailsAtOnceSoTheCallerFallsBack)
{
    PrivateSessionBus bus;   // a bus with no portal on it
    ASSERT_TRUE (bus.isUp());
    EXPECT_FALSE (PortalShortcuts::isOffered());

    PortalShortcuts portal;
    portal.arm();
    EXPECT_FALSE (portal.run ([] { return std::vector<PortalShortcuts::Shortcut>(); }, [] (const std::string&) {}));
}

TEST (PortalShortcuts, StopAfterBindingEndsTheRun)
{
    ShortcutsPortalBackend backend;
    ASSERT_TRUE (backend.isUp());
    PortalRun run ([] { return std::vector<PortalShortcuts::Shortcut> { { "key-4259846", "a", "CTRL+SHIFT+a" } }; });
    std::vector<ShortcutsPortalBackend::Binding> bound;
    ASSERT_TRUE (backend.waitForBindings (1, bound));
    run.portal.stop();
    EXPECT_TRUE (waitFor ([&] { return run.finished.load(); }));
}

// The board on a Wayland session: its hotkey table goes to the portal, a press
// plays the clip, and a hotkey assigned later is bound too.
TEST (PortalShortcuts, BoardPlaysTheClipOfAPortalActivation)
{
    ShortcutsPortalBackend backend;
    ASSERT_TRUE (backend.isUp());
    TempProgramFolder home;
    BoardTest::installStandInPlayer (home);
    home.file ("sound/Applause").createDirectory();
    home.file ("sound/Applause/Big.mp3").replaceWithText ("x");

    HotkeyTable table;
    table.set (KeyCode::make ('A', false, true, true), "Applause\\Big");
    table.set (KeyCode::make ('B', true, false, false), "Applause\\Big");   // Alt+B: a system key-down, never bound
    ASSERT_TRUE (table.save (HotkeyTable::getDefaultFile()));

    setenv ("WAYLAND_DISPLAY", "wayland-zuv-test", 1);
    auto list = std::make_unique<LocalSoundList>();
    unsetenv ("WAYLAND_DISPLAY");
    ASSERT_EQ (list->getRoute(), HotkeyRoute::Route::portal);
    int notices = 0;
    list->onFirstPortalBinding = [&] { ++notices; };
    list->setKeySwitch (true);

    std::vector<ShortcutsPortalBackend::Binding> bound;
    ASSERT_TRUE (backend.waitForBindings (1, bound));
    ASSERT_EQ (bound.size(), 1u);
    EXPECT_EQ (bound[0].trigger, "CTRL+SHIFT+a");

    backend.press (bound[0].id);
    EXPECT_TRUE (waitFor ([&] { return BoardTest::playerRecords (home).size() == 1; }));

    // Assigning number-pad 3 (message 14) saves the table and binds again.
    post (&list->getGrid(), 14, KeyCode::numberPad (3), "Applause\\Big");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return backend.bindCount() >= 2; }, 10000));
    backend.waitForBindings (2, bound);
    EXPECT_EQ (bound.size(), 2u);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return notices == 1; }));
    pumpMessages (50);
    EXPECT_EQ (notices, 1) << "the user hears about the desktop's confirmation once";

    list->setKeySwitch (false);
    EXPECT_FALSE (list->isHotkeyThreadRunning());
    list = nullptr;
}

// By hand, on a real desktop session (KWin with xdg-desktop-portal-kde): binds
// Ctrl+Shift+A through the session's own portal and waits for one activation.
// Run with --gtest_also_run_disabled_tests --gtest_filter=*LiveDesktop*.
TEST (PortalShortcuts, DISABLED_LiveDesktopPortalBindsAndFires)
{
    ASSERT_TRUE (PortalShortcuts::isOffered()) << "the session's portal has no GlobalShortcuts";
    PortalRun run ([] { return std::vector<PortalShortcuts::Shortcut> { { "key-4259846", "Zuvtone test", "CTRL+SHIFT+a" } }; });
    ASSERT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (run.lock); return ! run.results.empty(); }, 60000));
    {
        const std::lock_guard<std::mutex> l (run.lock);
        std::cout << "bound: " << (run.results.front() == PortalShortcuts::BindResult::bound ? "yes" : "no");
        for (const auto& id : run.boundIds)
            std::cout << " " << id;
        std::cout << std::endl;
    }
    EXPECT_TRUE (waitFor ([&] { const std::lock_guard<std::mutex> l (run.lock); return ! run.activated.empty(); }, 60000));
}
