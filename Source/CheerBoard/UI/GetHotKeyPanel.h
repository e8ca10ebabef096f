#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of HotKeyDialog, 150 × 60: the label "请按快捷键..." that shows
    the last combination pressed, and "确定", which ends the dialog. Holds the
    pending key code (0 until a key is pressed). Message thread. */
class GetHotKeyPanel : public juce::Component,
                       private juce::Button::Listener
{
public:
    GetHotKeyPanel();

    void resized() override;

    /** A key press while the dialog has the focus; a modifier alone is none. */
    void keyCaptured (int virtualKey, bool alt, bool ctrl, bool shift);

    int getPendingCode() const noexcept { return pendingCode; }
    juce::Label& getLabel() noexcept { return label; }
    juce::TextButton& getOkButton() noexcept { return okButton; }

private:
    void buttonClicked (juce::Button*) override;

    int pendingCode = 0;
    juce::Label label;
    juce::TextButton okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GetHotKeyPanel)
};
