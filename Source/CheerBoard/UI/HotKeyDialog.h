#pragma once

#include "CheerBoard/UI/GetHotKeyPanel.h"

#include <atomic>
#include <memory>

/** The capture dialog "设置快捷键": a document window with only a close
    button, owning a GetHotKeyPanel, that records the key combination pressed
    while it has the focus.

    The keys are read through the same X key monitor as the global hotkeys, so
    a captured combination is exactly what the monitor will report later (the
    toolkit's key events cannot tell the number pad's digits from the others).
    Without RECORD it falls back to the toolkit's key events. Message thread;
    the monitor runs on a thread of the dialog's own while it is open. */
class HotKeyDialog : public juce::DocumentWindow
{
public:
    HotKeyDialog();
    ~HotKeyDialog() override;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress&) override;

    GetHotKeyPanel& getPanel() noexcept { return *panel; }

    /** Opens the dialog with its top-left corner at the screen point, runs it
        modally; returns the captured key code, or 0 (closed, or no key). */
    static int run (juce::Point<int> topLeft);

    /** The virtual-key number of a toolkit key event (the fallback path). */
    static int virtualKeyFor (const juce::KeyPress&);

private:
    class CaptureThread;

    void monitorKey (int virtualKey, bool alt, bool ctrl, bool shift);

    GetHotKeyPanel* panel = nullptr;   // owned as the content component
    std::unique_ptr<CaptureThread> capture;
    std::atomic<bool> monitorFailed { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotKeyDialog)
};
