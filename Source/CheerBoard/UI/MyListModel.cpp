/*
 * Supplies the rows of the category list and turns user actions on them into messages to the
 * owner, changing no category itself. Selecting a row posts the category's name, while a right
 * click opens a menu whose answer arrives later and is posted the same way.
 */
#include "CheerBoard/UI/MyListModel.h"
#include "App/Translation.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

MyListModel::MyListModel (juce::MessageListener* o)
    : owner (o)
{
}

int MyListModel::getNumRows()
{
    return categories.size();
}

void MyListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (0xffd3d3d3));

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font ((float) height * 0.7f));
    // JUCE may ask for a row past the end of the list; StringArray then yields an empty string, so
    // nothing is drawn.
    g.drawText (categories[row], 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void MyListModel::selectedRowsChanged (int lastRowSelected)
{
    // The row is -1 when the selection was cleared, and then nothing is posted.
    if (lastRowSelected >= 0)
        post (owner, msgShowCategorySounds, 0, categories[lastRowSelected]);
}

void MyListModel::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    // The clicked row is not passed on: the delete and rename messages carry no name, so the
    // receiver has to work out which category is meant.
    if (! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, tr8 ("删除"));
    menu.addItem (2, tr8 ("重命名"));

    // The menu may outlive the list (the window closes while it is open): the
    // answer goes to the list only while it exists.
    const auto dialogPosition = e.getScreenPosition() + juce::Point<int> (0, 20);
    // The lambda captures the owner, not this model, which is why postRowMenuResult() is static.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [list = juce::WeakReference<juce::MessageListener> (owner), dialogPosition] (int result) {
                            if (list != nullptr)
                                postRowMenuResult (list.get(), result, dialogPosition);
                        });
}

void MyListModel::handleRowMenuResult (int itemId, juce::Point<int> dialogPosition)
{
    postRowMenuResult (owner, itemId, dialogPosition);
}

void MyListModel::postRowMenuResult (juce::MessageListener* list, int itemId, juce::Point<int> dialogPosition)
{
    // A dismissed menu gives 0, which matches neither branch.
    if (itemId == 1)
        post (list, msgDeleteCategory);
    else if (itemId == 2)
        post (list, msgRenameCategory, 0, {}, {}, dialogPosition);
}
