/*
 * Asks for a category name in a modal dialog and hands it back through a string reference. The
 * string lives in run, and the window passes the reference on to its content component, which
 * writes to it only once a confirmed name is valid. An empty string therefore means the dialog was
 * closed.
 */
#include "Rack/UI/AddDirectoryWindow.h"
#include "App/Translation.h"
#include "Rack/UI/EffectLibraryAlerts.h"
#include "Rack/EffectLibrary.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
}

AddDirectoryComponent::AddDirectoryComponent (juce::String& r, const juce::String& initialText)
    : result (r)
{
    label.setText (utf8 ("类别:"), juce::dontSendNotification);
    editor.setText (initialText, false);
    editor.setColour (juce::TextEditor::outlineColourId, EffectLibraryAlerts::outlineColour());
    okButton.setButtonText (utf8 ("确定"));
    okButton.addListener (this);

    addAndMakeVisible (label);
    addAndMakeVisible (editor);
    addAndMakeVisible (okButton);
    setSize (200, 100);
}

void AddDirectoryComponent::resized()
{
    label.setBounds (5, 5, 50, 30);
    editor.setBounds (55, 5, 130, 30);
    okButton.setBounds (55, 40, 100, 30);
}

void AddDirectoryComponent::buttonClicked (juce::Button*)
{
    const auto name = editor.getText().trim();

    // The name becomes a folder below "effect": it may not be blank nor lead elsewhere.
    if (! EffectLibrary::isValidCategoryName (name))
    {
        EffectLibraryAlerts::inform (utf8 ("请输入有效的类别名称!"), this);
        return;
    }

    // Stored before the modal state ends, because run returns the string as soon as its loop
    // stops. The exit code is not read there.
    result = name;
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (1234);
}

AddDirectoryWindow::AddDirectoryWindow (juce::String& result, const juce::String& initialText)
    : juce::DocumentWindow (utf8 ("添加分类"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    // The window owns the component and takes its size from the content's 200 by 100.
    setContentOwned (new AddDirectoryComponent (result, initialText), true);
}

void AddDirectoryWindow::closeButtonPressed()
{
    exitModalState (0);
}

juce::String AddDirectoryWindow::run (juce::Point<int> topLeft, const juce::String& initialText)
{
    // Declared before the window so that it outlives the component holding a reference to it.
    juce::String name;
    AddDirectoryWindow window (name, initialText);
    window.setTopLeftPosition (topLeft);
    window.setVisible (true);
    window.runModalLoop();
    return name;
}
