/*
 * Lets the user pick a library folder for a download and ends the surrounding dialog. The
 * constructor fills the box from categoriesOf; the button then writes the selected name into the
 * caller's string and leaves the modal loop with `confirmed`. If the box is empty, the same click
 * asks for a name and creates a category through addCategory, and ends with 0 if that comes to
 * nothing. The two subclasses supply the library folder and that function.
 */
#include "Downloads/UI/SelectCategoryPanel.h"
#include "App/Translation.h"
#include "App/ProgramFolder.h"
#include "App/NoticeTexts.h"
#include "App/UI/AppAlerts.h"
#include "CheerBoard/SoundLibrary.h"
#include "Rack/EffectLibrary.h"

#include <algorithm>

SelectCategoryPanel::SelectCategoryPanel (juce::String& r, const juce::File& libraryFolder,
                                          std::function<bool (const juce::String&)> add)
    : result (r), addCategory (std::move (add))
{
    categoryLabel.setText (tr8 ("类别:"), juce::dontSendNotification);
    addAndMakeVisible (categoryLabel);

    const auto categories = categoriesOf (libraryFolder);
    // A ComboBox item id must not be 0, which stands for no selection. The choice is read back as
    // text, so the ids carry nothing else.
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
    // A stable sort, so folders with equal times keep the order in which findChildFiles gave them.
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
    // Cleared first, so that a click that ends without a category leaves an empty string behind.
    result.clear();
    auto* window = findParentComponentOfClass<juce::DialogWindow>();

    if (categoryBox.getNumItems() == 0)
    {
        // A new user has no category yet: the download need not end here.
        const auto utf8 = [] (const char* t) { return tr8 (t); };
        std::optional<juce::String> name;
        if (AppAlerts::askOkCancel (utf8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!") + utf8 (NoticeTexts::offerCategory),
                                    this, utf8 (NoticeTexts::newCategory), utf8 (NoticeTexts::cancel)))
            name = AppAlerts::askText (utf8 (NoticeTexts::newCategory), utf8 (NoticeTexts::categoryName),
                                       utf8 (NoticeTexts::defaultCategory), this);
        // A missing addCategory counts as a refused name. Either way the dialog ends after the
        // notice instead of asking again.
        if (name && ! (addCategory && addCategory (*name)))
        {
            AppAlerts::showInfo (utf8 (NoticeTexts::badCategoryName), this);
            name.reset();
        }
        if (! name)
        {
            if (window != nullptr)
                window->exitModalState (0);
            return;
        }
        categoryBox.addItem (*name, 3);
        categoryBox.setSelectedItemIndex (0, juce::dontSendNotification);
    }

    result = categoryBox.getText();
    if (window != nullptr)
        window->exitModalState (confirmed);
}

DownSelectCategoryPanel::DownSelectCategoryPanel (juce::String& r)
    : SelectCategoryPanel (r, getProgramFile ("sound"), [] (const juce::String& name) {
          // An existing category will do as well, since the download just needs one of that name.
          const auto added = SoundLibrary::addCategory (name);
          return added == SoundLibrary::AddResult::created || added == SoundLibrary::AddResult::exists;
      })
{
}

EffectSelectCategoryPanel::EffectSelectCategoryPanel (juce::String& r)
    : SelectCategoryPanel (r, getProgramFile ("effect"), [] (const juce::String& name) {
          // The name is checked first, so addCategory is not called with one that fails the check.
          return EffectLibrary::isValidCategoryName (name) && EffectLibrary::addCategory (name);
      })
{
}
