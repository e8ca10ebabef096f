/*
 * Lets the user pick an existing category and ends the enclosing modal window with a code that
 * tells the caller whether the result string was filled in.
 */
#include "CheerBoard/UI/SaveToCategoryPanel.h"
#include "App/Translation.h"
#include "CheerBoard/UI/BoardAlerts.h"
#include "CheerBoard/SoundLibrary.h"

SaveToCategoryPanel::SaveToCategoryPanel (juce::String& r)
    : result (r)
{
    label.setText (tr8 ("类别:"), juce::dontSendNotification);

    const auto categories = SoundLibrary::listCategories();
    for (int i = 0; i < categories.size(); ++i)
        combo.addItem (categories[i], i + 3);
    // Preselecting the first category means confirm() has a valid name even if the user touches
    // nothing.
    if (! categories.isEmpty())
        combo.setSelectedItemIndex (0, juce::dontSendNotification);

    okButton.setButtonText (tr8 ("确定导入"));
    okButton.addListener (this);

    addAndMakeVisible (label);
    addAndMakeVisible (combo);
    addAndMakeVisible (okButton);
    setSize (200, 75);
}

void SaveToCategoryPanel::resized()
{
    label.setBounds (5, 5, 50, 30);
    combo.setBounds (55, 5, 120, 30);
    okButton.setBounds (5, 40, 170, 30);
}

void SaveToCategoryPanel::confirm()
{
    if (combo.getNumItems() == 0)
    {
        BoardAlerts::inform (tr8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!"), this);
        endDialog (0);
        return;
    }

    // Stored before the loop ends, since the caller reads it on seeing 1234.
    result = combo.getText();
    endDialog (1234);
}

void SaveToCategoryPanel::buttonClicked (juce::Button*)
{
    confirm();
}

void SaveToCategoryPanel::endDialog (int code)
{
    // Passing false also accepts a window that is modal but not foremost. Outside a modal window
    // this does nothing.
    if (auto* window = getTopLevelComponent(); window != nullptr && window->isCurrentlyModal (false))
        window->exitModalState (code);
}
