#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the download category dialogs, 300 × 200: "类别:", a combo box
    of the categories (the subfolders of one library folder, oldest first) and
    "确定下载". Confirming puts the chosen category into the caller's text and
    ends the modal loop with 1234. Without categories it explains and offers
    to create one there and then; declined, it ends with 0. Message thread. */
class SelectCategoryPanel : public juce::Component,
                            private juce::Button::Listener
{
public:
    static constexpr int confirmed = 1234;

    /** `addCategory` creates a category folder of the library (false: the name is not usable). */
    SelectCategoryPanel (juce::String& result, const juce::File& libraryFolder,
                         std::function<bool (const juce::String&)> addCategory);

    void resized() override;

    juce::ComboBox& getCategoryBox() noexcept   { return categoryBox; }
    juce::TextButton& getConfirmButton() noexcept { return confirmButton; }

    /** The category folders' names, oldest folder first. */
    static juce::StringArray categoriesOf (const juce::File& libraryFolder);

private:
    void buttonClicked (juce::Button*) override;

    juce::Label categoryLabel;
    juce::ComboBox categoryBox;
    juce::TextButton confirmButton;
    juce::String& result;
    std::function<bool (const juce::String&)> addCategory;
};

/** The cheer-sound category panel (the sound library's categories). */
class DownSelectCategoryPanel : public SelectCategoryPanel
{
public:
    explicit DownSelectCategoryPanel (juce::String& result);
};

/** The effect category panel (the effect library's categories). */
class EffectSelectCategoryPanel : public SelectCategoryPanel
{
public:
    explicit EffectSelectCategoryPanel (juce::String& result);
};
