#pragma once

#include "CheerBoard/UI/MyListModel.h"

/** The category column of the local sounds tab: "＋" (add), "×" (delete) and
    the list of categories with its row menu. Runs the category operations
    and tells its parent (LocalSoundPanel) with messages 10, 16 and 19.
    Message thread. */
class CategoryList : public juce::Component,
                     public juce::MessageListener,
                     private juce::Button::Listener
{
public:
    explicit CategoryList (juce::MessageListener* parent);
    ~CategoryList() override;

    void resized() override;
    void handleMessage (const juce::Message&) override;

    /** "＋": asks for a name below the button and creates the category. */
    void addCategory();

    /** "重命名": asks for the new name at the screen point and renames. */
    void renameCategory (const juce::String& oldName, juce::Point<int> dialogPosition);

    /** "×" and "删除": asks, then deletes the selected category. */
    void deleteSelectedCategory();

    /** The rename after the dialog, with the name as typed (also for tests). */
    void applyRename (const juce::String& oldName, const juce::String& typedName);

    /** The add after the dialog (also for tests). */
    void applyAdd (const juce::String& name);

    /** Reads the category folders again (they changed behind the list). */
    void reloadCategories();

    juce::ListBox& getListBox() noexcept { return listBox; }
    MyListModel& getModel() noexcept { return model; }
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }

private:
    void buttonClicked (juce::Button*) override;

    juce::MessageListener* const parent;
    juce::TextButton addButton, deleteButton;
    MyListModel model { this };
    juce::ListBox listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryList)
};
