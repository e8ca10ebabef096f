#include "Downloads/UI/SelectCategoryPanel.h"
#include "App/Translation.h"
#include "App/ProgramFolder.h"
#include "CheerBoard/SoundLibrary.h"

#include <algorithm>

SelectCategoryPanel::SelectCategoryPanel (juce::String& r, const juce::File& libraryFolder) : result (r)
{
    categoryLabel.setText (tr8 ("类别:"), juce::dontSendNotification);
    addAndMakeVisible (categoryLabel);

    const auto categories = categoriesOf (libraryFolder);
    for (int i = 0; i < categories.size(); ++i)
        categoryBox.addItem (categories[i], i + 3);
    if (! categories.isEmpty())
        categoryBox.setSelectedItemIndex (0, juce::dontSendNotification);
    addAndMakeVisible (categoryBox);

    confirmButton.setButtonText (tr8 ("确定下载"));
    confirmButton.addListener (this);
    addAndMakeVisible (confirmButton);

    setSize (300, 200);
}

juce::StringArray SelectCategoryPanel::categoriesOf (const juce::File& libraryFolder)
{
    auto folders = libraryFolder.findChildFiles (juce::File::findDirectories, false);
    std::stable_sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
                      { return SoundLibrary::getCreationTimeMs (a) < SoundLibrary::getCreationTimeMs (b); });
    juce::StringArray names;
    for (const auto& folder : folders)
        names.add (folder.getFileName());
    return names;
}

void SelectCategoryPanel::resized()
{
    categoryLabel.setBounds (25, 40, 50, 30);
    categoryBox.setBounds (75, 40, 200, 30);
    confirmButton.setBounds (75, 110, 170, 30);
}

void SelectCategoryPanel::buttonClicked (juce::Button*)
{
    result.clear();
    auto* window = findParentComponentOfClass<juce::DialogWindow>();

    if (categoryBox.getNumItems() == 0)
    {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, tr8 ("提示"),
                                           tr8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!"),
                                           {}, this);
        if (window != nullptr)
            window->exitModalState (0);
        return;
    }

    result = categoryBox.getText();
    if (window != nullptr)
        window->exitModalState (confirmed);
}

DownSelectCategoryPanel::DownSelectCategoryPanel (juce::String& r)
    : SelectCategoryPanel (r, getProgramFile ("sound"))
{
}

EffectSelectCategoryPanel::EffectSelectCategoryPanel (juce::String& r)
    : SelectCategoryPanel (r, getProgramFile ("effect"))
{
}
