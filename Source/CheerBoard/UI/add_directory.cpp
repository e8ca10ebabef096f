/*
 * Collects a category name and hands it back through the caller's string, which must outlive this
 * component. Return and the button both lead to confirm(), the one place that checks the name,
 * stores it and ends the modal loop.
 */
#include "CheerBoard/UI/add_directory.h"
#include "App/Translation.h"
#include "CheerBoard/UI/BoardAlerts.h"
#include "CheerBoard/SoundLibrary.h"

add_directory::add_directory (juce::String& r)
    : result (r)
{
    label.setText (tr8 ("类别:"), juce::dontSendNotification);
    okButton.setButtonText (tr8 ("确定"));
    okButton.addListener (this);
    editor.addKeyListener (this);

    addAndMakeVisible (label);
    addAndMakeVisible (editor);
    addAndMakeVisible (okButton);
    setSize (200, 100);

    // Focus can only be taken once the component is on screen, which it is not yet during
    // construction; the one-shot timer waits for that.
    startTimer (300);
}

add_directory::~add_directory()
{
    editor.removeKeyListener (this);
}

void add_directory::resized()
{
    label.setBounds (5, 5, 50, 30);
    editor.setBounds (55, 5, 130, 30);
    okButton.setBounds (55, 40, 100, 30);
}

void add_directory::confirm()
{
    const auto name = editor.getText().trim();

    // The name becomes a folder: it may not be empty nor lead out of the sound folder.
    if (! SoundLibrary::isSafeName (name))
    {
        BoardAlerts::inform (tr8 ("请输入有效的类别名称!"), this);
        return;
    }

    result = name;
    // Outside a modal window the name is still stored and nothing is closed.
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (1234);
}

void add_directory::buttonClicked (juce::Button*)
{
    confirm();
}

bool add_directory::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::returnKey)
    {
        confirm();
        return true;
    }
    return false;
}

void add_directory::timerCallback()
{
    stopTimer();
    if (isShowing())
        editor.grabKeyboardFocus();
}
