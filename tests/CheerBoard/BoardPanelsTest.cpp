// The board's panels as real components under Xvfb: tile menus and labels,
// the category operations with their dialogs, import, move, the preview tab,
// the settings panel, and global hotkeys firing the player while another
// program has the focus.

#include "CheerBoard/UI/AssistSoundPanel.h"
#include "CheerBoard/UI/BoardHints.h"
#include "CheerBoard/UI/HotKeyDialog.h"
#include "CheerBoard/UI/SaveToCategoryDialog.h"
#include "CheerBoard/UI/SoundSettingPanel.h"
#include "CheerBoard/UI/add_directory.h"
#include "CheerBoard/HotkeyTable.h"
#include "CheerBoard/KeyCode.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/AppSettings.h"
#include "App/MessageCodes.h"
#include "App/UI/MainWinLook.h"
#include "BoardTestSupport.h"
#include "support/ModalDialogs.h"

#include <gtest/gtest.h>
#include <thread>

using namespace BoardTest;

namespace
{
    const int numberPad1 = KeyCode::numberPad (1);
    // The flags after the key are Alt, Ctrl and Shift. The key is stored above the low 16 bits and
    // the flags below: 'A' is 65, 65 * 65536 = 4259840, Ctrl adds 2 and Shift 4, which gives
    // 4259846.
    const int ctrlShiftA = KeyCode::make ('A', false, true, true);

    // Gives every test its own temporary program folder, so library and hotkey file start out
    // empty. Tests fill them with the helpers below and then build the panel, which reads them as
    // it starts.
    class Board : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (&look);
        }

        void TearDown() override
        {
            // Messages still queued are delivered while the look is installed. The default is then
            // reset because the look is a member of this fixture and is destroyed soon after this
            // method.
            pumpMessages (50);
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        /** Categories and sounds created in the given order, a little apart in time. */
        juce::File addSound (const juce::String& category, const juce::String& fileName)
        {
            auto folder = home.file ("sound/" + category);
            if (! folder.isDirectory())
            {
                folder.createDirectory();
                // The pause gives each new folder its own time stamp. Categories are listed oldest
                // first, so without it the order the tests expect would be left to chance.
                juce::Thread::sleep (15);
            }
            auto file = folder.getChildFile (fileName);
            // The file name may contain a subfolder, as in "sub/deep.mp3", whose folder has to
            // exist before the file can be written.
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("ID3");
            juce::Thread::sleep (15);
            return file;
        }

        void writeHotkeys (std::initializer_list<std::pair<int, const char*>> entries)
        {
            // Starts from an empty table instead of loading the stored one, so the entries passed
            // in are the whole set that is saved, and entries from an earlier call have to be
            // repeated.
            HotkeyTable table;
            for (auto& e : entries)
                table.set (e.first, utf8 (e.second));
            ASSERT_TRUE (table.save (HotkeyTable::getDefaultFile()));
        }

        juce::String storedKey (int code)
        {
            HotkeyTable table;
            table.load (HotkeyTable::getDefaultFile());
            juce::String key;
            return table.lookup (code, key) ? key : juce::String ("<none>");
        }

        /** The standard library: 掌声 (oldest, five sounds), 欢呼, 搞笑. */
        void buildLibrary()
        {
            for (auto* name : { "大 掌声.mp3", "小掌声.mp3", "热烈.mp3", "鼓掌.mp3", "欢迎.mp3" })
                addSound (utf8 ("掌声"), utf8 (name));
            addSound (utf8 ("欢呼"), utf8 ("好.mp3"));
            addSound (utf8 ("欢呼"), utf8 ("漂亮.mp3"));
            addSound (utf8 ("搞笑"), utf8 ("哈哈.mp3"));
            // A hotkey names its sound as category, backslash and file name without the extension;
            // the codes point at the first tile of the first two categories.
            writeHotkeys ({ { numberPad1, "掌声\\大 掌声" }, { ctrlShiftA, "欢呼\\好" } });
        }

        TempProgramFolder home;
        MainWinLook look;
    };

    // The texts go through utf8 because juce::String's constructor from const char* expects plain
    // ASCII.
    juce::StringArray strings (std::initializer_list<const char*> texts)
    {
        juce::StringArray result;
        for (auto* t : texts)
            result.add (utf8 (t));
        return result;
    }

    juce::StringArray tileNames (const juce::OwnedArray<SoundKeyBtn>& tiles)
    {
        juce::StringArray names;
        for (auto* t : tiles)
            names.add (t->getSoundName());
        return names;
    }
}

TEST_F (Board, TileMenuRemovesTheOldKeyThenAssignsTheNewOne)
{
    Recorder grid;
    // The recorder takes the grid's place as the tile's target, so the posted messages can be
    // checked one by one without a real board.
    SoundKeyBtn tile ("Big", "Applause", KeyCode::make ('A', false, true, false), &grid);
    EXPECT_EQ (tile.getHotkeyLabel().getText(), "快捷键:Ctrl+A");

    // Menu item n stands for number pad key n - 1 here: 4 sets key 3, and the tests below use 3
    // for key 2 and 5 for key 4.
    tile.handleMenuResult (4);   // "设置快捷键为小键盘 3"
    // The tile posts its messages, so nothing has arrived when handleMenuResult returns; the
    // message loop has to run before the items are read.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.items.size() == 2; }));
    EXPECT_EQ (grid.items[0].code, msgRemoveHotkey);
    // The old key, Ctrl+A, is 65 * 65536 + 2 = 4259842 and has to be removed before the new one is
    // assigned. Number pad 3 is 99 * 65536 = 6488064.
    EXPECT_EQ (grid.items[0].value, 4259842);
    EXPECT_EQ (grid.items[1].code, msgAssignHotkey);
    EXPECT_EQ (grid.items[1].value, 6488064);
    EXPECT_EQ (grid.items[1].text, "Applause\\Big");
    EXPECT_EQ (tile.getKeyCode(), 6488064);
    EXPECT_EQ (tile.getHotkeyLabel().getText(), utf8 ("快捷键:小键盘3"));

    tile.handleMenuResult (1);   // "清除快捷键"
    tile.handleMenuResult (1);   // nothing left to clear: nothing posted
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.items.size() == 3; }));
    // Gives a surplus message from the second clearing time to arrive; without the pause the count
    // would still be three even if one had been posted.
    pumpMessages (50);
    EXPECT_EQ (grid.items.size(), 3u);
    EXPECT_EQ (grid.items[2].code, msgRemoveHotkey);
    EXPECT_EQ (grid.items[2].value, 6488064);
    EXPECT_EQ (tile.getHotkeyLabel().getText(), utf8 ("快捷键:无"));

    // The menu: items 1 to 11, then the move submenu of the other categories (13 + place).
    addSound ("A", "x.mp3");
    // The tile's own category sits between two others so that the gap it leaves in the submenu
    // shows: A has place 0 and ID 13, Applause would have 14 and is left out, C has place 2 and ID
    // 15.
    addSound ("Applause", "Big.mp3");
    addSound ("C", "y.mp3");
    const auto menu = tile.createMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray texts;
    juce::PopupMenu::Item* submenuItem = nullptr;
    // The iterator stays on the top level, so the entries of the move submenu do not show up in
    // texts. The pointer kept here refers to an item inside menu, which therefore has to stay
    // alive while the submenu is read.
    while (items.next())
    {
        texts.add (juce::String (items.getItem().itemID) + " " + items.getItem().text);
        if (items.getItem().subMenu != nullptr)
            submenuItem = &items.getItem();
    }
    EXPECT_EQ (texts[0], utf8 ("1 清除快捷键"));
    EXPECT_EQ (texts[3], utf8 ("4 设置快捷键为小键盘 3"));
    EXPECT_EQ (texts[10], utf8 ("11 自定义快捷键..."));
    ASSERT_NE (submenuItem, nullptr);
    EXPECT_EQ (submenuItem->text, utf8 ("移动到其他分类"));
    juce::PopupMenu::MenuItemIterator moves (*submenuItem->subMenu);
    juce::StringArray targets;
    while (moves.next())
        targets.add (juce::String (moves.getItem().itemID) + " " + moves.getItem().text);
    EXPECT_EQ (targets, juce::StringArray ({ "13 A", "15 C" }));

    // Play posts the clip path.
    tile.getPlayButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.items.size() == 4; }));
    EXPECT_EQ (grid.items[3].code, msgPlayClip);
    // Playing names the file with its extension, unlike the hotkey messages above, which carry the
    // name without it.
    EXPECT_EQ (grid.items[3].text, "Applause\\Big.mp3");
}

TEST_F (Board, AnEmptyBoardSaysWhatToDoFirst)
{
    AssistSoundPanel page;
    TestWindow window ("board", &page, 760, 700);
    auto& list = page.getLocalPanel().getSoundList();
    auto& grid = list.getGrid();

    // A first start: no category, no sound, no hotkey.
    EXPECT_EQ (list.getHint(), BoardHints::noCategory());
    EXPECT_EQ (page.getPreviewPanel().getHint(), BoardHints::noHotkeys());
    // Lets the window appear and paint itself before the picture is taken.
    pumpMessages (300);
    screenshot ("board-empty", page.getScreenBounds());

    // A category without sounds, then one sound in it.
    ASSERT_TRUE (home.file ("sound/" + utf8 ("掌声")).createDirectory());
    // The folder was made without the page's knowledge, so the grid is asked for the category
    // directly; the same holds for the sound added below.
    grid.showCategory (utf8 ("掌声"));
    EXPECT_EQ (list.getHint(), BoardHints::emptyCategory());
    addSound (utf8 ("掌声"), utf8 ("鼓掌.mp3"));
    grid.showCategory (utf8 ("掌声"));
    ASSERT_EQ (grid.getTiles().size(), 1);
    EXPECT_TRUE (list.getHint().isEmpty());
}

TEST_F (Board, PageStartsOnTheOldestCategoryInAGridOf155By65)
{
    buildLibrary();
    AssistSoundPanel page;
    page.setSize (760, 700);

    auto& grid = page.getLocalPanel().getSoundList().getGrid();
    // The first category is shown through the message loop and not by the constructor, so the
    // tiles cannot be checked before this wait.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == utf8 ("掌声"); }));
    EXPECT_TRUE (page.getLocalPanel().isVisible());
    EXPECT_FALSE (page.getPreviewPanel().isVisible());
    EXPECT_EQ (page.getCurrentTab(), 1);

    const auto& tiles = grid.getTiles();
    ASSERT_EQ (tiles.size(), 5);
    // This is the order in which buildLibrary created the files, not the order of their names, so
    // it depends on the pauses in addSound.
    EXPECT_EQ (tileNames (tiles), strings ({ "大 掌声", "小掌声", "热烈", "鼓掌", "欢迎" }));
    EXPECT_EQ (tiles[0]->getKeyCode(), numberPad1);
    EXPECT_EQ (tiles[0]->getHotkeyLabel().getText(), utf8 ("快捷键:小键盘1"));
    EXPECT_EQ (tiles[1]->getHotkeyLabel().getText(), utf8 ("快捷键:无"));

    // 650 pixels of grid: four columns, the fifth tile on the second row.
    EXPECT_EQ (page.getLocalPanel().getSoundList().getBounds(), juce::Rectangle<int> (105, 0, 650, 625));
    // A tile of 150 by 60 with a gap of 5 makes a pitch of 155 by 65. 650 / 155 gives four
    // columns, so tile 3 starts at 3 * 155 = 465 and tile 4 at 0 in the second row; two rows are 2
    // * 65 = 130 high.
    EXPECT_EQ (tiles[3]->getBounds(), juce::Rectangle<int> (465, 0, 150, 60));
    EXPECT_EQ (tiles[4]->getBounds(), juce::Rectangle<int> (0, 65, 150, 60));
    EXPECT_EQ (grid.getHeight(), 130);

    // Narrower than one pitch: still one column.
    page.setSize (200, 700);
    EXPECT_EQ (tiles[1]->getBounds(), juce::Rectangle<int> (0, 65, 150, 60));

    // The category list selects the category whose sounds it shows.
    auto& list = page.getLocalPanel().getCategoryList();
    EXPECT_EQ (list.getModel().categories, strings ({ "掌声", "欢呼", "搞笑" }));
    // Selecting the row is enough: the list tells the grid by itself, and the grid follows once
    // the message loop has run.
    list.getListBox().selectRow (1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == utf8 ("欢呼"); }));
    EXPECT_EQ (grid.getTiles()[0]->getHotkeyLabel().getText(), "快捷键:Ctrl+Shift+A");
}

TEST_F (Board, DeletingACategoryRemovesTheHotkeysOfEveryFileBelowItThenTheFolder)
{
    buildLibrary();
    addSound (utf8 ("掌声"), "notes.txt");
    addSound (utf8 ("掌声"), "sub/deep.mp3");
    // The keys on "notes" and "deep" show how far the removal reaches: to a file that is no sound
    // and to one in a subfolder, whose key holds the bare file name and not "sub". The key in the
    // other category has to survive.
    writeHotkeys ({ { numberPad1, "掌声\\大 掌声" }, { 2, "掌声\\notes" }, { 3, "掌声\\deep" }, { ctrlShiftA, "欢呼\\好" } });

    LocalSoundPanel panel;
    panel.setSize (650, 600);
    auto& grid = panel.getSoundList().getGrid();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == utf8 ("掌声"); }));

    juce::String question;
    // The answer is armed before the click because the question box is modal and has to be
    // answered while the wait below runs.
    ModalAnswer::clickAlertButton (utf8 ("确定"), &question);
    panel.getCategoryList().getDeleteButton().triggerClick();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == utf8 ("欢呼"); }));
    EXPECT_EQ (question, utf8 ("提示. 确认要删除这个分类吗? 分类里面的音效也会全部删除!"));
    EXPECT_FALSE (home.file (utf8 ("sound/掌声")).exists());
    EXPECT_EQ (storedKey (numberPad1), "<none>");
    EXPECT_EQ (storedKey (2), "<none>");
    EXPECT_EQ (storedKey (3), "<none>");
    EXPECT_EQ (storedKey (ctrlShiftA), utf8 ("欢呼\\好"));
    // With its neighbour gone, the next category moves up to row 0 and is selected, in step with
    // what the grid shows.
    EXPECT_EQ (panel.getCategoryList().getListBox().getSelectedRow(), 0);

    // Cancel changes nothing.
    ModalAnswer::clickAlertButton (utf8 ("取消"));
    panel.getCategoryList().deleteSelectedCategory();
    // Nothing should happen after a cancel, which cannot be waited for, so the loop runs for a
    // fixed time to let a wrong deletion come to light.
    pumpMessages (100);
    EXPECT_TRUE (home.file (utf8 ("sound/欢呼")).isDirectory());
}

TEST_F (Board, RenameFollowsTheFolderAndChangesNothingWhenTheFolderCannotMove)
{
    addSound ("a", "x.mp3");
    addSound ("ba", "x.mp3");
    // The name "ba" ends in "a", so "ba\x" contains "a\x". A rename that replaced the text
    // anywhere in the key would spoil code 11; the category has to match as a whole.
    writeHotkeys ({ { 10, "a\\x" }, { 11, "ba\\x" } });

    LocalSoundPanel panel;
    panel.setSize (650, 600);
    auto& grid = panel.getSoundList().getGrid();
    auto& list = panel.getCategoryList();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == "a"; }));

    // Characters unfit for a folder name are replaced by a dash and not refused, so "a/b?c"
    // becomes "a-b-c" on disk, in the hotkeys, in the list and in the clip path of the tile.
    list.applyRename ("a", "a/b?c");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == "a-b-c"; }));
    EXPECT_TRUE (home.file ("sound/a-b-c/x.mp3").existsAsFile());
    EXPECT_EQ (storedKey (10), "a-b-c\\x");
    EXPECT_EQ (storedKey (11), "ba\\x");
    EXPECT_EQ (list.getModel().categories, juce::StringArray ({ "a-b-c", "ba" }));
    EXPECT_EQ (grid.getTiles()[0]->getClipPath(), "a-b-c\\x.mp3");

    struct Case { const char* typed; const char* alert; };
    for (auto& c : { Case { "ba", "提示. 此名称已被占用" }, Case { "..", "提示. 请输入有效的类别名称!" } })
    {
        juce::String seen;
        ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
        // The call returns once its alert has been answered, so seen can be compared straight away
        // without running the loop.
        list.applyRename ("a-b-c", c.typed);
        EXPECT_EQ (seen, utf8 (c.alert));
    }

    // The folder vanished behind the list's back: the move fails, and neither
    // the list nor the hotkeys pretend it worked.
    home.file ("sound/a-b-c").deleteRecursively();
    juce::String seen;
    ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
    list.applyRename ("a-b-c", "new");
    EXPECT_TRUE (seen.contains (utf8 ("失败")));
    // Gives a message about the failed rename time to do its harm, if one was posted, before list
    // and hotkeys are compared with their old state.
    pumpMessages (100);
    EXPECT_EQ (list.getModel().categories, juce::StringArray ({ "a-b-c", "ba" }));
    EXPECT_EQ (storedKey (10), "a-b-c\\x");
    EXPECT_FALSE (home.file ("sound/new").exists());
}

TEST_F (Board, RenameOfACategoryWhoseNameHoldsABarMovesItsHotkeys)
{
    // A folder made outside the program may hold any character.
    addSound ("a|b", "x.mp3");
    addSound ("a", "y.mp3");
    // Category "a" and its key are there to catch a name cut off at the bar: read that way, the
    // rename would touch "a\y" and leave "a|b\x" behind.
    writeHotkeys ({ { 10, "a|b\\x" }, { 11, "a\\y" } });

    LocalSoundPanel panel;
    panel.setSize (650, 600);
    auto& grid = panel.getSoundList().getGrid();
    auto& list = panel.getCategoryList();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory().isNotEmpty(); }));

    list.applyRename ("a|b", "c");
    // Waits for any change of the key and not for the right one, so a wrong rename fails in the
    // next check, which prints the value, instead of running into the time-out.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return storedKey (10) != "a|b\\x"; }));
    EXPECT_EQ (storedKey (10), "c\\x");
    EXPECT_EQ (storedKey (11), "a\\y");
    EXPECT_TRUE (home.file ("sound/c/x.mp3").existsAsFile());
}

TEST_F (Board, AddCategoryRefusesEmptyAndEscapingNamesAndExistingOnes)
{
    juce::String result;
    // The dialog holds a reference to result and writes the accepted name there; it stays empty as
    // long as the input is refused.
    add_directory content (result);
    TestWindow window ("add", &content, 200, 100);

    // Three kinds of bad name: blanks that leave nothing after trimming, a step out of the sound
    // folder, and a path into a subfolder. Unlike a rename, which turns the slash into a dash,
    // adding refuses it.
    for (auto* bad : { "   ", "..", "a/b" })
    {
        content.getEditor().setText (bad);
        juce::String seen;
        ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
        content.confirm();
        EXPECT_EQ (seen, utf8 ("提示. 请输入有效的类别名称!")) << bad;
        EXPECT_TRUE (result.isEmpty());
    }
    content.getEditor().setText (utf8 ("  欢呼 "));
    content.confirm();
    EXPECT_EQ (result, utf8 ("欢呼"));

    LocalSoundPanel panel;
    auto& list = panel.getCategoryList();
    // The dialog above merely delivers a name; the folder is made here. Folder, list and selection
    // are up to date when the call returns, so no message loop is needed.
    list.applyAdd (utf8 ("欢呼"));
    EXPECT_TRUE (home.file (utf8 ("sound/欢呼")).isDirectory());
    EXPECT_EQ (list.getModel().categories, strings ({ "欢呼" }));
    EXPECT_EQ (list.getListBox().getSelectedRow(), 0);

    juce::String seen;
    ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
    list.applyAdd (utf8 ("欢呼"));
    EXPECT_EQ (seen, utf8 ("提示. 此分类已经存在"));
}

TEST_F (Board, ImportNumbersClashesAndShowsTheCategoryAgain)
{
    // With no category the import dialog says so and nothing is chosen.
    {
        LocalSoundPanel empty;
        juce::String category, seen;
        // Two boxes open one inside the other: clicking import in the dialog brings up the alert.
        // Its answer is therefore armed from within the answer to the dialog, just before the
        // click.
        ModalAnswer::next ([&] (juce::Component& modal) {
            ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
            ModalAnswer::findButton (modal, utf8 ("确定导入"))->triggerClick();
        });
        EXPECT_NE (SaveToCategoryDialog::run (category, &empty), 1234);
        EXPECT_EQ (seen, utf8 ("提示. 还没有创建类别, 请到列表界面,创建类别,然后再保存!"));
    }

    addSound ("Cat", "a.mp3");
    addSound ("Cat", "a2.mp3");
    addSound ("Other", "o.mp3");
    // The source has the name of an existing sound but other contents, so the check below can tell
    // the imported file from those already there. With "a" and "a2" taken, the next free name is
    // "a3".
    const auto source = home.file ("elsewhere/a.mp3");
    source.getParentDirectory().createDirectory();
    source.replaceWithText ("new");

    LocalSoundPanel panel;
    panel.setSize (650, 600);
    auto& grid = panel.getSoundList().getGrid();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getShownCategory() == "Cat"; }));
    ASSERT_EQ (grid.getTiles().size(), 2);

    // The dialog offers the categories oldest first and imports into the chosen one.
    ModalAnswer::next ([] (juce::Component& modal) {
        auto* panelContent = dynamic_cast<juce::DocumentWindow&> (modal).getContentComponent();
        auto& combo = dynamic_cast<SaveToCategoryPanel*> (panelContent)->getCombo();
        EXPECT_EQ (combo.getItemText (0), "Cat");
        EXPECT_EQ (combo.getItemId (0), 3);
        EXPECT_EQ (combo.getText(), "Cat");
        ModalAnswer::findButton (modal, utf8 ("确定导入"))->triggerClick();
    });
    // Runs the dialog modally and returns after the copy, so file and tiles can be checked without
    // a wait.
    panel.importInto ({ source });

    EXPECT_EQ (home.file ("sound/Cat/a3.mp3").loadFileAsString(), "new");
    EXPECT_EQ (tileNames (grid.getTiles()), juce::StringArray ({ "a", "a2", "a3" }));
}

TEST_F (Board, MovingASoundTakesItsHotkeyAlongOrSaysWhyItCannot)
{
    addSound ("A", "big.mp3");
    addSound ("A", "same.mp3");
    addSound ("B", "same.mp3");
    writeHotkeys ({ { numberPad1, "A\\big" } });

    LocalSoundPanel panel;
    panel.setSize (650, 600);
    auto& grid = panel.getSoundList().getGrid();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 2; }));

    // Tile 0 is "big", the older of the two. Once it has moved, "same" takes its place, which is
    // why the tiles are fetched from the grid again for each step.
    grid.getTiles()[0]->moveTo ("B");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 1; }));
    EXPECT_EQ (storedKey (numberPad1), "B\\big");
    EXPECT_TRUE (home.file ("sound/B/big.mp3").existsAsFile());

    juce::String seen;
    ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
    // Category B has had a "same.mp3" from the start, so the move is refused and the file stays
    // where it is.
    grid.getTiles()[0]->moveTo ("B");
    EXPECT_EQ (seen, utf8 ("提示. [B]分类下已经有同名的音效了,移动不了"));
    EXPECT_TRUE (home.file ("sound/A/same.mp3").existsAsFile());

    // Deleting a sound with a hotkey drops the key and lists the category again.
    grid.getTiles()[0]->handleMenuResult (3);
    // Waits until the new key, number pad 2 from menu item 3, is in the file; otherwise the check
    // after the deletion could pass because the key had never been stored.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return storedKey (KeyCode::numberPad (2)) == "A\\same"; }));
    ModalAnswer::clickAlertButton (utf8 ("确定"), &seen);
    grid.getTiles()[0]->deleteSound();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().isEmpty(); }));
    EXPECT_EQ (seen, utf8 ("提示. 确认删除此特效声吗?"));
    EXPECT_EQ (storedKey (KeyCode::numberPad (2)), "<none>");
    EXPECT_FALSE (home.file ("sound/A/same.mp3").exists());
}

TEST_F (Board, PreviewShowsKeyedSoundsThatExistAndItsChangesReachTheLocalGrid)
{
    buildLibrary();
    // The key on number pad 7 points to a sound that does not exist. It stays in the table but
    // must not get a tile, which leaves two.
    writeHotkeys ({ { numberPad1, "掌声\\大 掌声" }, { ctrlShiftA, "欢呼\\好" }, { KeyCode::numberPad (7), "gone\\missing" } });

    AssistSoundPanel page;
    page.setSize (760, 700);
    auto& grid = page.getLocalPanel().getSoundList().getGrid();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 5; }));

    page.getPreviewTabButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return page.getCurrentTab() == 3; }));
    EXPECT_TRUE (page.getPreviewPanel().isVisible());
    EXPECT_FALSE (page.getLocalPanel().isVisible());
    // The current tab is marked by a button colour set on the button itself; the other has none of
    // its own and takes the colour of the look.
    EXPECT_TRUE (page.getPreviewTabButton().isColourSpecified (juce::TextButton::buttonColourId));
    EXPECT_FALSE (page.getLocalTabButton().isColourSpecified (juce::TextButton::buttonColourId));

    const auto& tiles = page.getPreviewPanel().getGrid().getTiles();
    ASSERT_EQ (tiles.size(), 2);
    // Table order: bucket 6356992 % 101 = 52 before 4259846 % 101 = 70.
    EXPECT_EQ (tiles[0]->getPlayButton().getButtonText(), utf8 ("掌声\\大 掌声"));
    EXPECT_EQ (tiles[1]->getPlayButton().getButtonText(), utf8 ("欢呼\\好"));

    // A key set on the preview reaches the local grid's table (message 47).
    tiles[1]->handleMenuResult (5);
    // Looks at the table the local grid holds in memory, not at the file, because the file alone
    // would not show that the grid had been told. Menu item 5 stands for number pad 4.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        juce::String key;
        return grid.getHotkeyTable().lookup (KeyCode::numberPad (4), key) && key == utf8 ("欢呼\\好");
    }));
    // A sound has one key at a time, so giving it a new one from the preview also takes the old
    // one out of the file.
    EXPECT_EQ (storedKey (ctrlShiftA), "<none>");

    page.getLocalTabButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return page.getCurrentTab() == 1; }));
    EXPECT_TRUE (page.getLocalPanel().isVisible());
}

TEST_F (Board, SoundSettingsApplyTheStoredValuesAndStoreThemAtTheEnd)
{
    {
        Recorder owner;
        auto panel = std::make_unique<SoundSettingPanel> (&owner);
        panel->setSize (500, 100);
        // With nothing stored yet the panel starts from its defaults and posts both: volume 1000
        // first, then the switch at 1.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return owner.items.size() == 2; }));
        EXPECT_EQ (owner.items[0].code, msgCheerVolume);
        EXPECT_EQ (owner.items[0].value, 1000);
        EXPECT_EQ (owner.items[1].code, msgHotkeySwitch);
        EXPECT_EQ (owner.items[1].value, 1);
        EXPECT_FALSE (panel->getDeviceChoice().isVisible());
        EXPECT_EQ (panel->getDeviceChoice().getText(), "XMOS 1");
        EXPECT_EQ (panel->getVolumeSlider().getBounds(), juce::Rectangle<int> (120, 60, 200, 20));

        panel->getKeySwitch().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return owner.items.size() == 3; }));
        EXPECT_EQ (owner.items[2].code, msgHotkeySwitch);
        EXPECT_EQ (owner.items[2].value, 0);
        panel->getVolumeSlider().setValue (330);
        // The values are stored when the panel is destroyed, so it has to go before the settings
        // are read below.
        panel.reset();
    }
    EXPECT_EQ (AppSettings::getAssistSoundKeySwitch(), 0);
    EXPECT_EQ (AppSettings::getAssistSoundVolume(), 330);
    EXPECT_EQ (AppSettings::getAssistSoundDevice(), "XMOS 1");

    AppSettings::setAssistSoundDevice (utf8 ("默认设备"));
    Recorder owner;
    SoundSettingPanel panel (&owner);
    // The point is that a second message does not come, so the loop runs for a fixed time instead
    // of waiting for a count.
    pumpMessages (100);
    ASSERT_EQ (owner.items.size(), 1u);   // the switch stays off: no 25
    EXPECT_EQ (owner.items[0].value, 330);
    EXPECT_EQ (panel.getDeviceChoice().getText(), utf8 ("默认设备"));
}

TEST_F (Board, GlobalHotkeysPlayTheirClipWhileAnotherProgramHasTheFocus)
{
    installStandInPlayer (home);
    addSound (utf8 ("掌声"), utf8 ("大 掌声.mp3"));
    addSound (utf8 ("掌声"), utf8 ("小.mp3"));
    addSound (utf8 ("掌声"), utf8 ("Alt.mp3"));
    // The clip "Alt" hangs on both Alt+B and Ctrl+Alt+B, so the presses below differ in nothing
    // but the Ctrl key.
    writeHotkeys ({ { KeyCode::numberPad (3), "掌声\\大 掌声" }, { ctrlShiftA, "掌声\\小" },
                    { KeyCode::make ('B', true, false, false), "掌声\\Alt" },
                    { KeyCode::make ('B', true, true, false), "掌声\\Alt" } });

    AssistSoundPanel page;
    page.setSize (760, 700);
    post (&page, msgCheerVolume, 10);
    post (&page, msgHotkeySwitch, 1);
    auto& list = page.getLocalPanel().getSoundList();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return list.isHotkeyThreadRunning(); }));

    // Another program's window takes the focus and logs the keys it receives, so the board has to
    // notice them without being the focused window.
    KeySink sink (home.file ("xev.log"));
    ASSERT_TRUE (sink.hasFocus());

    // The monitor needs a moment before it records: press until a clip plays, let
    // the presses settle, then start from no records.
    ASSERT_TRUE (waitFor ([&] {
        runCommand ({ "xdotool", "key", "KP_3" });
        return waitFor ([&] { return ! playerRecords (home).isEmpty(); }, 300);
    }, 10000));
    // Several presses may have been sent before the first clip played; the pause lets their
    // records be written too, so that none turns up after the clean-up.
    juce::Thread::sleep (500);
    for (auto& record : playerRecords (home))
        record.deleteFile();

    runCommand ({ "xdotool", "key", "KP_3" });
    ASSERT_TRUE (waitFor ([&] { return playerRecords (home).size() == 1; }));
    const auto first = playerRecords (home)[0];
    // The record holds the player's arguments one per line: the scale option, the value that comes
    // from volume 10, and the full path of the clip.
    EXPECT_EQ (first.loadFileAsString(),
               "-f\n327\n" + home.file (utf8 ("sound/掌声/大 掌声.mp3")).getFullPathName() + "\n");
    const auto firstPid = recordPid (first);
    EXPECT_TRUE (processExists (firstPid));

    // A second hotkey ends the first player. (Auto-repeat never happens here, so one key, one record.)
    const auto before = playerRecords (home).size();
    runCommand ({ "xdotool", "key", "ctrl+shift+a" });
    ASSERT_TRUE (waitFor ([&] { return playerRecords (home).size() == before + 1; }));
    // The record is found by its content, as the order in which the records are listed is not
    // relied on.
    for (auto& record : playerRecords (home))
        if (record != first && recordPid (record) > 0 && record.loadFileAsString().endsWith (utf8 ("小.mp3\n")))
            EXPECT_TRUE (processExists (recordPid (record)));
    // Checked without a wait: the first player has to be gone by the time the second has written
    // its record.
    EXPECT_FALSE (processExists (firstPid));

    // Alt without Ctrl never fires (Windows would report a system key); with Ctrl it does.
    runCommand ({ "xdotool", "key", "alt+b" });
    // A key that plays nothing cannot be waited for, so a fixed pause gives a wrong clip time to
    // leave its record.
    juce::Thread::sleep (500);
    EXPECT_EQ (playerRecords (home).size(), before + 1);
    runCommand ({ "xdotool", "key", "ctrl+alt+b" });
    ASSERT_TRUE (waitFor ([&] { return playerRecords (home).size() == before + 2; }));

    // The focused program got every key.
    EXPECT_TRUE (waitFor ([&] { return sink.received().contains ("(keysym 0x62, b)"); }));
    // These two keys were pressed well before the B that the line above waits for, so the log
    // already holds them. Shift turns the last one into a capital A.
    EXPECT_TRUE (sink.received().contains ("(keysym 0xffb3, KP_3)"));
    EXPECT_TRUE (sink.received().contains ("(keysym 0x41, A)"));

    // Switched off: the thread ends and keys play nothing.
    post (&page, msgHotkeySwitch, 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! list.isHotkeyThreadRunning(); }));
    runCommand ({ "xdotool", "key", "KP_3" });
    juce::Thread::sleep (500);
    EXPECT_EQ (playerRecords (home).size(), before + 2);
}

TEST_F (Board, HotKeyDialogCapturesTheCombinationPressedInIt)
{
    // The dialog keeps this thread in its modal loop, so the keys are pressed from a second one.
    // That thread leaves the dialog's components alone and hands such work to the message thread
    // through callAsync.
    std::thread typist;
    // Written on the message thread and read by the typist to end its loop, hence atomic.
    std::atomic<bool> captured { false };
    juce::String label;

    ModalAnswer::next ([&] (juce::Component& modal) {
        // A queued callback may run after the dialog has closed; the safe pointer is null by then,
        // and the callback does nothing.
        juce::Component::SafePointer<HotKeyDialog> dialog (dynamic_cast<HotKeyDialog*> (&modal));
        typist = std::thread ([&, dialog] {
            // Until the combination shows (the dialog's monitor needs a moment to start).
            for (int i = 0; i < 40 && ! captured; ++i)
            {
                runCommand ({ "xdotool", "key", "ctrl+KP_3" });
                juce::Thread::sleep (250);
                juce::MessageManager::callAsync ([&, dialog] {
                    if (dialog != nullptr && ! captured && dialog->getPanel().getPendingCode() != 0)
                    {
                        captured = true;
                        label = dialog->getPanel().getLabel().getText();
                        dialog->getPanel().getOkButton().triggerClick();
                    }
                });
            }
            // Ends the dialog when no combination was captured after 40 presses, 250 ms apart;
            // without this run would not return and the test would hang.
            juce::MessageManager::callAsync ([dialog] {
                if (dialog != nullptr)
                    dialog->closeButtonPressed();
            });
        });
    });

    const auto code = HotKeyDialog::run ({ 200, 200 });
    typist.join();
    // Callbacks still queued refer to the local variables of this test, so they are run here,
    // before those variables go out of scope.
    pumpMessages (100);

    EXPECT_TRUE (captured);
    // 99 is the key part of number pad 3, whose plain code is 99 * 65536 = 6488064.
    EXPECT_EQ (code, KeyCode::make (99, false, true, false));
    EXPECT_EQ (label, utf8 ("Ctrl+小键盘3"));
}

namespace
{
    /** Where the X server shows a window (after the window manager placed it). */
    juce::Rectangle<int> shownBounds (juce::Component& window)
    {
        const auto id = juce::String ((juce::pointer_sized_int) window.getWindowHandle());
        // The server may not have mapped the window yet, so it is asked up to 100 times with 20 ms
        // between. A window that never becomes viewable gives an empty rectangle.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto info = runCommand ({ "xwininfo", "-id", id });
            if (info.contains ("IsViewable"))
            {
                auto value = [&] (const char* key) {
                    // The integer is read from the text after the label and ends at the first
                    // character that is no digit, so the lines that follow do no harm: "Width:
                    // 200" and the rest gives 200.
                    return info.fromFirstOccurrenceOf (key, false, false).trim().getIntValue();
                };
                return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:"), value ("Width:"), value ("Height:") };
            }
            juce::Thread::sleep (20);
        }
        return {};
    }

    /** Arms an answer that notes where a dialog window is shown, then closes it. */
    void noteWhereShownAndClose (juce::Rectangle<int>& shown)
    {
        // The rectangle is captured by reference and filled later, when the dialog opens, so the
        // caller's variable has to outlive the dialog.
        ModalAnswer::next ([&shown] (juce::Component& modal) {
            shown = shownBounds (modal);
            if (auto* window = dynamic_cast<juce::DocumentWindow*> (&modal))
                window->closeButtonPressed();
        });
    }

    bool popupMenuShowing()
    {
        auto& modals = *juce::ModalComponentManager::getInstance();
        // JUCE keeps the class of its menu windows to itself, so a menu is recognised by its type
        // name among the modal components.
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* c = modals.getModalComponent (i); c != nullptr && c->isShowing()
                                                        && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return true;
        return false;
    }

    void clickAt (juce::Point<int> p)
    {
        // Moves the real pointer and presses the button through the X server, so the click takes
        // the same way as a user's; triggerClick would bypass the window and its focus.
        runCommand ({ "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" });
    }
}

TEST_F (Board, DialogsOpenAtTheirButtonsOrCentredAndTheTileMenuOpensOnTheFirstClickAfterThem)
{
    buildLibrary();
    AssistSoundPanel page;
    TestWindow window ("board", &page, 760, 700);
    window.setTopLeftPosition (300, 150);   // well away from the screen's corner
    window.toFront (true);
    auto& grid = page.getLocalPanel().getSoundList().getGrid();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 5; }));
    pumpMessages (200);

    // "导入到分类" centred on the local sound page.
    juce::Rectangle<int> shown;
    noteWhereShownAndClose (shown);
    page.getLocalPanel().importInto ({ home.file ("a.mp3") });
    const auto pageCentre = page.getLocalPanel().getScreenBounds().getCentre();
    // A few pixels are allowed, since halving odd sizes rounds the centre.
    EXPECT_LE (shown.getCentre().getDistanceFrom (pageCentre), 3) << shown.toString() << " page centre " << pageCentre.toString();

    // "添加分类" 20 pixels below "＋".
    auto& addButton = page.getLocalPanel().getCategoryList().getAddButton();
    // Emptied again so that the wait below ends with the new dialog and not with the bounds of the
    // previous one.
    shown = {};
    noteWhereShownAndClose (shown);
    addButton.triggerClick();
    // triggerClick returns before the dialog opens, so this case has to wait; the import above and
    // the menu result below return after their dialog has closed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! shown.isEmpty(); }));
    EXPECT_EQ (shown.getPosition(), addButton.getScreenPosition() + juce::Point<int> (0, 20));

    // "设置快捷键" 60 pixels below its tile.
    auto& tile = *grid.getTiles()[1];
    shown = {};
    noteWhereShownAndClose (shown);
    tile.handleMenuResult (11);
    EXPECT_EQ (shown.getPosition(), tile.getScreenPosition() + juce::Point<int> (0, 60));

    // The tile's menu opens on the first real click after the dialogs closed, and stays open.
    pumpMessages (200);
    clickAt (tile.getMenuButton().getScreenBounds().getCentre());
    EXPECT_TRUE (runMessageLoopUntil (popupMenuShowing, 2000)) << "the menu did not open";
    // A menu may open and be dismissed a moment later by a late change of focus, so it is looked
    // at a second time after a pause.
    pumpMessages (400);
    EXPECT_TRUE (popupMenuShowing()) << "the menu closed by itself";
    // An open menu is a modal component; it is dismissed here and the loop run once more, so that
    // it is gone before page and window are destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);
}
