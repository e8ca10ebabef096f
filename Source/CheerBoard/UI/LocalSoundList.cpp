/*
 * Hosts the scrolling grid and runs the thread that turns global keys into clips. setKeySwitch()
 * arms both key sources and starts the thread; run() tries the portal if the route says so and
 * otherwise, or if that fails, uses the key monitor. Both end in grid.onGlobalKey(), with switchOn
 * checked for each key.
 */
#include "CheerBoard/UI/LocalSoundList.h"
#include "App/AppSettings.h"
#include "App/Translation.h"
#include "CheerBoard/HotkeyShortcuts.h"
#include "CheerBoard/KeyCode.h"
#include "CheerBoard/SoundLibrary.h"
#include "CheerBoard/UI/BoardHints.h"

namespace
{
    // Set once the user was told that the desktop may ask about the shortcuts.
    constexpr const char* portalNoticeKey = "PortalShortcutsNotice";

    void tellAboutPortalOnce()
    {
        if (AppSettings::readInt (portalNoticeKey, 0) != 0)
            return;
        // Noted before the box appears, so later calls return early even if the user has not
        // answered it yet.
        AppSettings::write (portalNoticeKey, "1");
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, tr8 ("提示"),
            tr8 ("快捷键已交给桌面登记. 桌面可能会弹出对话框请你确认这些快捷键, 确认后在任何窗口里都能使用."));
    }
}

LocalSoundList::LocalSoundList()
    : juce::Thread ({}), route (HotkeyRoute::current())
{
    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    onFirstPortalBinding = tellAboutPortalOnce;
    grid.onTableChanged = [this] { portal.rebind(); };
}

LocalSoundList::~LocalSoundList()
{
    // The callback goes first, so no change of the table can ask for a rebind during shutdown.
    // Both sources are then stopped, since the thread may be in either, and only after that does
    // the wait for its end begin.
    grid.onTableChanged = nullptr;
    monitor.stop();
    portal.stop();
    stopThread (-1);
}

void LocalSoundList::resized()
{
    viewport.setBounds (getLocalBounds());
    grid.layoutTiles();
}

juce::String LocalSoundList::getHint() const
{
    if (! grid.getTiles().isEmpty())
        return {};
    // Without tiles there are three cases: no category at all, a shown category that is empty, and
    // categories of which none is shown, which gets no hint.
    if (SoundLibrary::listCategories().isEmpty())
        return BoardHints::noCategory();
    return grid.getShownCategory().isNotEmpty() ? BoardHints::emptyCategory() : juce::String();
}

void LocalSoundList::paint (juce::Graphics& g)
{
    BoardHints::draw (g, getLocalBounds(), getHint());
}

void LocalSoundList::setKeySwitch (bool on)
{
    if (on)
    {
        if (! isThreadRunning())
        {
            // Both are armed because a failed portal run goes on to the monitor in the same
            // thread.
            monitor.arm();
            portal.arm();
            startThread();
        }
    }
    else
    {
        monitor.stop();
        portal.stop();
        stopThread (-1);
    }
    switchOn = on;
}

void LocalSoundList::run()
{
    if (route == HotkeyRoute::Route::portal)
    {
        juce::Component::SafePointer<LocalSoundList> safeThis (this);
        // The first function reads the table each time it is called, so a rebind gets the current
        // hotkeys.
        const bool ran = portal.run (
            [this] { return HotkeyShortcuts::forEntries (grid.getHotkeyTable().entries()); },
            [this] (const std::string& id) {
                if (switchOn)
                    if (const auto code = HotkeyShortcuts::keyCodeForId (id))
                        grid.onGlobalKey (code);
            },
            [safeThis] (PortalShortcuts::BindResult result, const std::vector<std::string>&) {
                if (result == PortalShortcuts::BindResult::bound)
                    juce::MessageManager::callAsync ([safeThis] {
                        // exchange() empties the callback before it is called, so a later binding
                        // does not run it again.
                        if (safeThis != nullptr && safeThis->onFirstPortalBinding)
                            std::exchange (safeThis->onFirstPortalBinding, nullptr)();
                    });
            });
        // A stop request also ends here; otherwise switching off during a failed portal start
        // would go on to the monitor.
        if (ran || threadShouldExit())
            return;
        // No portal session after all: the key monitor still sees X11 windows' keys.
    }
    runKeyMonitor();
}

void LocalSoundList::runKeyMonitor()
{
    monitor.run ([this] (const GlobalKeyMonitor::KeyDown& key) {
        if (! switchOn)
            return;
        // A code of 0 stands for no hotkey and is skipped.
        if (const auto code = KeyCode::forKeyDown (key.virtualKey, key.alt, key.ctrl, key.shift))
            grid.onGlobalKey (code);
    });
}
