/*
 * Asks in a modal dialog for a category and a name, and turns them into one "category/name"
 * string. run owns that string and lends it by reference through the window to the content, which
 * fills it once the confirm button finds a usable name. Either way out, the confirm button or the
 * title bar's close button, ends the modal loop, and run then returns whatever the string holds.
 * The exit code is not looked at, so an empty string is what tells the caller that nothing was
 * chosen.
 */
#include "Rack/UI/save_to_directory_window.h"
#include "App/Translation.h"
#include "Rack/UI/EffectLibraryAlerts.h"
#include "Rack/EffectLibrary.h"

namespace
{
    juce::String utf8 (const char* text) { return tr8 (text); }
}

save_to_directory::save_to_directory (juce::String& r, const juce::String& initialText)
    : result (r)
{
    categoryLabel.setText (utf8 ("类别:"), juce::dontSendNotification);
    nameLabel.setText (utf8 ("名称:"), juce::dontSendNotification);
    nameEditor.setText (initialText, false);
    nameEditor.setColour (juce::TextEditor::outlineColourId, EffectLibraryAlerts::outlineColour());
    okButton.setButtonText (utf8 ("确定添加"));
    okButton.addListener (this);

    // ComboBox keeps id 0 for "nothing selected", so ids must not be 0; here they run 3, 4, 5 and
    // so on. buttonClicked reads the box's text, not its id.
    int id = 3;
    for (auto& name : EffectLibrary::categoriesInListingOrder())
        categoryBox.addItem (name, id++);
    if (categoryBox.getNumItems() > 0)
        categoryBox.setSelectedItemIndex (0, juce::sendNotificationAsync);

    addAndMakeVisible (categoryLabel);
    addAndMakeVisible (categoryBox);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (okButton);
    setSize (200, 130);
}

void save_to_directory::resized()
{
    categoryLabel.setBounds (5, 5, 50, 30);
    categoryBox.setBounds (55, 5, 120, 30);
    nameLabel.setBounds (5, 40, 50, 30);
    nameEditor.setBounds (55, 40, 120, 30);
    okButton.setBounds (5, 75, 170, 30);
}

void save_to_directory::close (int code)
{
    // Passing false also counts the window as modal while another modal component is in front of
    // it.
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (code);
}

void save_to_directory::buttonClicked (juce::Button*)
{
    if (categoryBox.getNumItems() == 0)
    {
        EffectLibraryAlerts::inform (utf8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!"), this);
        result = {};
        close (0);
        return;
    }

    // The name is tested trimmed but kept as typed; it becomes a file name in
    // the category's folder, so one that would lead elsewhere is refused too.
    const auto name = nameEditor.getText();
    if (name.trim().isEmpty() || ! EffectLibrary::isValidEffectName (name))
    {
        // The dialog stays open with the typed text, so the name can be corrected.
        EffectLibraryAlerts::inform (utf8 ("请输入有效的名称!"), this);
        return;
    }

    result = categoryBox.getText() + "/" + name;
    close (1234);
}

save_to_directory_window::save_to_directory_window (juce::String& result, const juce::String& initialText)
    : juce::DocumentWindow (utf8 ("保存音效"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    // The window owns the content and, through the true, takes its size from the 200 x 130 set in
    // the content's constructor.
    setContentOwned (new save_to_directory (result, initialText), true);
}

void save_to_directory_window::closeButtonPressed()
{
    exitModalState (0);
}

juce::String save_to_directory_window::run (juce::Point<int> topLeft, const juce::String& initialText)
{
    // Declared before the window, so it is destroyed after it: the content holds a reference to
    // this string.
    juce::String result;
    save_to_directory_window window (result, initialText);
    window.setTopLeftPosition (topLeft);
    window.setVisible (true);
    window.runModalLoop();
    return result;
}
