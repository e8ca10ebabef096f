/*
 * Turns key presses from HotKeyDialog into a pending key code and its label, and ends the dialog
 * on the button's click. The dialog's run() reads the code afterwards.
 */
#include "CheerBoard/UI/GetHotKeyPanel.h"
#include "App/Translation.h"
#include "CheerBoard/KeyCode.h"
#include "Platform/KeysymMapping.h"

GetHotKeyPanel::GetHotKeyPanel()
{
    label.setText (tr8 ("请按快捷键..."), juce::dontSendNotification);
    okButton.setButtonText (tr8 ("确定"));
    okButton.addListener (this);
    okButton.setWantsKeyboardFocus (false);   // keys belong to the capture, Return included

    addAndMakeVisible (label);
    addAndMakeVisible (okButton);
    setSize (150, 60);
}

void GetHotKeyPanel::resized()
{
    label.setBounds (0, 0, 100, 30);
    okButton.setBounds (0, 30, 100, 30);
}

void GetHotKeyPanel::keyCaptured (int virtualKey, bool alt, bool ctrl, bool shift)
{
    // A refused key leaves the previous combination standing. Pressing Ctrl and then A first
    // ignores Ctrl alone, then stores A with ctrl set; a later key replaces it.
    if (virtualKey <= 0 || KeysymMapping::isModifierKey (virtualKey))
        return;

    pendingCode = KeyCode::make (virtualKey, alt, ctrl, shift);
    label.setText (KeyCode::captureLabel (virtualKey, alt, ctrl, shift), juce::dontSendNotification);
}

void GetHotKeyPanel::buttonClicked (juce::Button*)
{
    // HotKeyDialog::run() takes 1234 as confirmation and any other result as 0.
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (1234);
}
