/*
 * Keeps the column of category names in step with the category folders and tells the parent what
 * else has to follow. The buttons and the row menu's messages meet in the same methods: a dialog
 * first, then SoundLibrary for adding and renaming, then the model and the ListBox. Deleting
 * differs, since the list drops just the name and posts it, and EnumSoundPanel::deleteCategory()
 * removes the hotkeys and the folder. An index in model.categories is also a ListBox row, so a
 * change to the names needs the matching ListBox call.
 */
#include "CheerBoard/UI/CategoryList.h"
#include "App/Translation.h"
#include "CheerBoard/UI/BoardAlerts.h"
#include "CheerBoard/UI/SingleInputDialog.h"
#include "CheerBoard/UI/add_directory_window.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

CategoryList::CategoryList (juce::MessageListener* p)
    : parent (p)
{
    addButton.setButtonText (juce::String::fromUTF8 ("＋"));
    deleteButton.setButtonText (juce::String::fromUTF8 ("×"));
    addButton.addListener (this);
    deleteButton.addListener (this);

    // The names go into the model before setModel(), which counts the rows. The selectRow(0) at
    // the end then has a row to select; with no categories it selects nothing.
    model.categories = SoundLibrary::listCategories();
    listBox.setModel (&model);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (238, 238, 238));

    addAndMakeVisible (addButton);
    addAndMakeVisible (deleteButton);
    addAndMakeVisible (listBox);

    listBox.selectRow (0);   // shows the oldest category's sounds
}

CategoryList::~CategoryList()
{
    listBox.setModel (nullptr);
}

void CategoryList::resized()
{
    addButton.setBounds (0, 0, 50, 20);
    deleteButton.setBounds (50, 0, 50, 20);
    listBox.setBounds (0, 20, getWidth(), getHeight() - 20);
}

void CategoryList::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    switch (m->getType())
    {
        case msgShowCategorySounds:  post (parent, msgShowCategorySounds, 0, m->getText()); break;
        case msgDeleteCategory:      deleteSelectedCategory(); break;
        case msgRenameCategory:
        {
            // The message carries the dialog's position but no name: the category is the row
            // selected now, and without a selection (-1) no dialog opens.
            const auto row = listBox.getSelectedRow();
            if (row >= 0)
                renameCategory (model.categories[row], m->getPoint());
            break;
        }
        default: break;
    }
}

void CategoryList::buttonClicked (juce::Button* b)
{
    if (b == &addButton)
        addCategory();
    else if (b == &deleteButton)
        deleteSelectedCategory();
}

void CategoryList::reloadCategories()
{
    model.categories = SoundLibrary::listCategories();
    listBox.updateContent();
    // updateContent() follows a changed number of rows; the repaint also shows a name that changed
    // while the number stayed the same.
    listBox.repaint();
}

void CategoryList::addCategory()
{
    const auto name = add_directory_window::run (addButton.getScreenPosition() + juce::Point<int> (0, 20));
    applyAdd (name);
}

void CategoryList::applyAdd (const juce::String& name)
{
    // An empty name ends the add without a message. A name of blanks is not empty, so it still
    // goes to SoundLibrary for a verdict.
    if (name.isEmpty())
        return;

    switch (SoundLibrary::addCategory (name))
    {
        case SoundLibrary::AddResult::exists:
            BoardAlerts::warn (tr8 ("此分类已经存在"), this);
            return;
        case SoundLibrary::AddResult::invalidName:
            BoardAlerts::inform (tr8 ("请输入有效的类别名称!"), this);
            return;
        case SoundLibrary::AddResult::created:
        case SoundLibrary::AddResult::failed:   // not reported: the list shows what is on disk
            break;
    }

    reloadCategories();
    listBox.selectRow (0);
}

void CategoryList::renameCategory (const juce::String& oldName, juce::Point<int> dialogPosition)
{
    // The dialog runs a modal loop in which this component can be deleted, so the pointer is
    // checked before any member is used again.
    juce::Component::SafePointer<CategoryList> self (this);
    const auto typed = SingleInputDialog::run (tr8 ("重命名"), tr8 ("新名称"),
                                               oldName, dialogPosition);
    if (self != nullptr)
        applyRename (oldName, typed);
}

void CategoryList::applyRename (const juce::String& oldName, const juce::String& typedName)
{
    // Blank text leaves the category as it is, without a message.
    if (typedName.trim().isEmpty())
        return;

    // The cleaned name, not the typed one, goes to the folder, the hotkey message and the list, so
    // that all three agree.
    const auto newName = SoundLibrary::cleanRenamedName (typedName);
    switch (SoundLibrary::renameCategory (oldName, newName))
    {
        case SoundLibrary::RenameResult::unchanged:
            return;
        case SoundLibrary::RenameResult::taken:
            BoardAlerts::warn (tr8 ("此名称已被占用"), this);
            return;
        case SoundLibrary::RenameResult::invalidName:
            BoardAlerts::inform (tr8 ("请输入有效的类别名称!"), this);
            return;
        case SoundLibrary::RenameResult::failed:
            // The folder kept its name: the list and the hotkeys keep it too.
            BoardAlerts::warn (tr8 ("重命名失败,未知原因,请稍后再试"), this);
            return;
        case SoundLibrary::RenameResult::renamed:
            break;
    }

    // The two names travel as the message's two texts: any character may be in
    // a folder's name (one made outside the program among them), so no
    // separator inside one text could be told apart from the names.
    post (parent, msgRenameCategoryHotkeys, 0, oldName, newName);

    // The new name takes the old one's place: renaming "b" in a, b, c changes row 1 and leaves the
    // order alone. indexOf() gives -1 when the list no longer holds the old name, and then just
    // the repaint is left to do.
    const auto row = model.categories.indexOf (oldName);
    if (row >= 0)
    {
        model.categories.set (row, newName);
        listBox.selectRow (row);
    }
    listBox.repaint();
}

void CategoryList::deleteSelectedCategory()
{
    const auto row = listBox.getSelectedRow();
    if (row < 0)
    {
        BoardAlerts::warn (tr8 ("请选择一个分类"), this);
        return;
    }

    // A copy, because the list may be reloaded while the question is open and the row could then
    // stand for another category.
    const auto name = model.categories[row];
    juce::Component::SafePointer<CategoryList> self (this);
    // The order of the two tests matters: self is looked at after the box has closed, since the
    // component can disappear while it is open.
    if (! BoardAlerts::confirm (tr8 ("确认要删除这个分类吗? 分类里面的音效也会全部删除!"), this)
        || self == nullptr)
        return;

    post (parent, msgDeleteCategoryHotkeys, 0, name);

    // The name is taken out by hand instead of reading the folders again, as removing the folder
    // is left to the receiver of the message.
    model.categories.removeString (name);
    // A ListBox ignores the selection of a row that is already selected. After deleting row 0 the
    // next category moves up into row 0, and without clearing the selection first its selection
    // would go unnoticed.
    listBox.deselectAllRows();
    listBox.updateContent();
    listBox.selectRow (0);
}
