/*
 * Asks for one line of text and hands it back through a reference to the caller's string. The
 * button and Return both lead to confirm(), which alone writes that string, so a dialog closed in
 * another way leaves it unchanged. The caller's string has to outlive the panel.
 */
#include "CheerBoard/UI/InputPanel.h"
#include "App/Translation.h"
#include "CheerBoard/UI/BoardAlerts.h"

InputPanel::InputPanel (const juce::String& prompt, const juce::String& initialText, juce::String& r)
    : result (r)
{
    label.setText (prompt + ":", juce::dontSendNotification);
    editor.setText (initialText, false);
    okButton.setButtonText (tr8 ("确定"));
    okButton.addListener (this);
    editor.addKeyListener (this);

    addAndMakeVisible (label);
    addAndMakeVisible (editor);
    addAndMakeVisible (okButton);
    setSize (200, 100);

    startTimer (300);
}

InputPanel::~InputPanel()
{
    editor.removeKeyListener (this);
}

void InputPanel::resized()
{
    label.setBounds (5, 5, 50, 30);
    editor.setBounds (55, 5, 130, 30);
    okButton.setBounds (55, 40, 100, 30);
}

void InputPanel::confirm()
{
    const auto text = editor.getText().trim();
    if (text.isEmpty())
    {
        BoardAlerts::inform (tr8 ("请输入有效的类别名称!"), this);
        // The dialog stays open for another try, with the result untouched.
        return;
    }

    result = text;
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (1234);
}

void InputPanel::buttonClicked (juce::Button*)
{
    confirm();
}

bool InputPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Key listeners are asked before the editor itself, so Return never reaches it; other keys
    // return false and are typed as usual.
    if (key == juce::KeyPress::returnKey)
    {
        confirm();
        return true;
    }
    return false;
}

void InputPanel::timerCallback()
{
    // One shot is enough. A component that is not showing cannot take the focus, hence the test.
    stopTimer();
    if (isShowing())
        editor.grabKeyboardFocus();
}
