/*
 * Records one key combination in a modal window. CaptureThread runs the key monitor and passes
 * each key to monitorKey() on the message thread, which hands it to the panel if the window has
 * the focus. If the monitor cannot run, monitorFailed is set and keyPressed() delivers the
 * toolkit's keys instead. One of the two paths feeds the panel at a time, and run() returns the
 * code the panel holds at the end.
 */
#include "CheerBoard/UI/HotKeyDialog.h"
#include "App/Translation.h"
#include "CheerBoard/KeyCode.h"
#include "Platform/GlobalKeyMonitor.h"

/** Runs the key monitor while the dialog is open and hands each key press to
    the message thread. */
class HotKeyDialog::CaptureThread : public juce::Thread
{
public:
    explicit CaptureThread (HotKeyDialog& d)
        : juce::Thread ("hotkey capture"), dialog (&d), failed (d.monitorFailed)
    {
        // Armed before the thread starts, so that run() cannot reach the monitor earlier.
        monitor.arm();
        startThread();
    }

    ~CaptureThread() override
    {
        // stop() has to come first: stopThread (-1) waits without a time limit, and the thread
        // ends only once monitor.run() has returned.
        monitor.stop();
        stopThread (-1);
    }

    void run() override
    {
        const auto ran = monitor.run ([this] (const GlobalKeyMonitor::KeyDown& k) {
            // The call is queued, so the dialog may be gone when it is carried out; the
            // SafePointer is null then and the key is dropped.
            juce::MessageManager::callAsync ([d = dialog, k] {
                if (d != nullptr)
                    d->monitorKey (k.virtualKey, k.alt, k.ctrl, k.shift);
            });
        });
        if (! ran)
            failed = true;
    }

private:
    juce::Component::SafePointer<HotKeyDialog> dialog;   // read on the message thread only
    // Refers to the dialog's monitorFailed, written on this thread and read in keyPressed() on the
    // message thread, hence atomic.
    std::atomic<bool>& failed;
    GlobalKeyMonitor monitor;
};

HotKeyDialog::HotKeyDialog()
    : juce::DocumentWindow (tr8 ("设置快捷键"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    panel = new GetHotKeyPanel();
    // The window takes ownership of the panel and fits its own size to it; the panel member is
    // just a pointer for access.
    setContentOwned (panel, true);
    setWantsKeyboardFocus (true);
    // Started last, because the thread's keys need the panel to be in place.
    capture = std::make_unique<CaptureThread> (*this);
}

HotKeyDialog::~HotKeyDialog()
{
    // The reset is explicit also because monitorFailed is declared after capture: left to the
    // members' own destruction, the flag would go before the thread that writes it.
    capture.reset();   // the thread ends before the panel it reports to
}

void HotKeyDialog::closeButtonPressed()
{
    exitModalState (0);
}

void HotKeyDialog::monitorKey (int virtualKey, bool alt, bool ctrl, bool shift)
{
    // The monitor sees the whole desktop; only keys meant for this window count.
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        panel->keyCaptured (virtualKey, alt, ctrl, shift);
}

bool HotKeyDialog::keyPressed (const juce::KeyPress& key)
{
    // While the monitor works, the same press arrives through monitorKey(), so here it is just
    // swallowed. Swallowing keeps Tab, for one, from moving the focus.
    if (monitorFailed)
    {
        const auto mods = key.getModifiers();
        panel->keyCaptured (virtualKeyFor (key), mods.isAltDown(), mods.isCtrlDown(), mods.isShiftDown());
    }
    return true;   // every key belongs to the capture
}

int HotKeyDialog::virtualKeyFor (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const int code = key.getKeyCode();

    const int functionKeys[] = { K::F1Key, K::F2Key, K::F3Key, K::F4Key, K::F5Key, K::F6Key, K::F7Key, K::F8Key,
                                 K::F9Key, K::F10Key, K::F11Key, K::F12Key, K::F13Key, K::F14Key, K::F15Key,
                                 K::F16Key, K::F17Key, K::F18Key, K::F19Key, K::F20Key, K::F21Key, K::F22Key,
                                 K::F23Key, K::F24Key };
    // The position in the table gives the number: F1 is 112, and F5 at index 4 is 112 + 4 = 116.
    for (int i = 0; i < (int) std::size (functionKeys); ++i)
        if (code == functionKeys[i])
            return 112 + i;

    const int numberPad[] = { K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3, K::numberPad4,
                              K::numberPad5, K::numberPad6, K::numberPad7, K::numberPad8, K::numberPad9 };
    for (int i = 0; i < 10; ++i)
        if (code == numberPad[i])
            return KeyCode::vkNumberPad0 + i;

    const std::pair<int, int> namedKeys[] = {
        { K::leftKey, 37 }, { K::upKey, 38 }, { K::rightKey, 39 }, { K::downKey, 40 },
        { K::pageUpKey, 33 }, { K::pageDownKey, 34 }, { K::homeKey, 36 }, { K::endKey, 35 },
        { K::insertKey, 45 }, { K::deleteKey, 46 }, { K::returnKey, 13 }, { K::escapeKey, 27 },
        { K::tabKey, 9 }, { K::backspaceKey, 8 }, { K::spaceKey, 32 },
    };
    // Looked up before the text character, since keys such as Return, Tab and Space can carry one
    // too.
    for (auto& k : namedKeys)
        if (code == k.first)
            return k.second;

    const auto c = key.getTextCharacter();
    // A key without a text character is looked up by its key code instead.
    return KeyCode::virtualKeyForCharacter (c != 0 ? c : (juce::juce_wchar) code);
}

int HotKeyDialog::run (juce::Point<int> topLeft)
{
    HotKeyDialog dialog;
    dialog.setTopLeftPosition (topLeft);
    dialog.setVisible (true);
    const auto result = dialog.runModalLoop();
    // Closing the window ends the loop with 0, so a combination already shown in the label is
    // discarded. Confirming without a key also gives 0, the panel's initial code.
    return result == 1234 ? dialog.getPanel().getPendingCode() : 0;
}
