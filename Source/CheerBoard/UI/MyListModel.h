#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The category list's model: the category names, oldest first, and the
    listener of the CategoryList that owns it. A selection change posts 10
    with the selected name; the row menu ("删除", "重命名") posts 18 and 20.
    Message thread. */
class MyListModel : public juce::ListBoxModel
{
public:
    explicit MyListModel (juce::MessageListener* owner);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Carries out a row-menu choice: 1 posts 18, 2 posts 20 with the point
        (the click's screen position moved 20 pixels down). */
    void handleRowMenuResult (int itemId, juce::Point<int> dialogPosition);

    juce::StringArray categories;

private:
    static void postRowMenuResult (juce::MessageListener* list, int itemId, juce::Point<int> dialogPosition);

    juce::MessageListener* const owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyListModel)
};
