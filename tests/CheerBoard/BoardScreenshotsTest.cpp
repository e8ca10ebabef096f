// Screenshots of the board's pages and dialogs for review, at the sizes the
// main window gives them: the page 760 × 700 (the right panel), the settings
// panel 500 × 100. Written to build/screenshots/.

#include "CheerBoard/UI/AssistSoundPanel.h"
#include "CheerBoard/UI/HotKeyDialog.h"
#include "CheerBoard/UI/SaveToCategoryDialog.h"
#include "CheerBoard/UI/SingleInputDialog.h"
#include "CheerBoard/UI/SoundSettingPanel.h"
#include "CheerBoard/UI/add_directory_window.h"
#include "CheerBoard/HotkeyTable.h"
#include "CheerBoard/KeyCode.h"
#include "App/UI/MainWinLook.h"
#include "BoardTestSupport.h"

#include <gtest/gtest.h>

using namespace BoardTest;

namespace
{
    // Writes a three-byte stub, so the names and folders are real but nothing in them is playable.
    // The 15 ms pause keeps successive files from being written at the same instant.
    void addSound (const TempProgramFolder& home, const char* category, const char* fileName)
    {
        auto file = home.file ("sound/" + utf8 (category)).getChildFile (utf8 (fileName));
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("ID3");
        juce::Thread::sleep (15);
    }

    juce::Rectangle<int> screenArea (juce::Component& c)
    {
        return c.getScreenBounds();
    }
}

TEST (BoardScreenshots, PagesAndDialogs)
{
    // Must exist before the table is saved and the page is built, because
    // HotkeyTable::getDefaultFile() resolves inside this folder.
    TempProgramFolder home;
    MainWinLook look;
    // JUCE does not take ownership of the look, so it has to outlive the components that draw with
    // it. The inner blocks destroy those before the default is reset at the end.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // These six files are the count the tile wait below expects; the other categories hold two,
    // one and one.
    for (auto* name : { "大 掌声.mp3", "小掌声.mp3", "热烈欢迎大家来到直播间.mp3", "鼓掌.mp3", "欢迎.mp3", "笑声.mp3" })
        addSound (home, "掌声", name);
    addSound (home, "欢呼", "好.mp3");
    addSound (home, "欢呼", "漂亮.mp3");
    addSound (home, "搞笑", "哈哈.mp3");
    addSound (home, "一个很长很长的分类名称", "x.mp3");

    HotkeyTable table;
    // Sound keys are category, backslash, then file name without ".mp3". The flags of
    // KeyCode::make run alt, ctrl, shift, so the next line binds Ctrl+Shift+A.
    table.set (KeyCode::numberPad (1), utf8 ("掌声\\大 掌声"));
    table.set (KeyCode::make ('A', false, true, true), utf8 ("掌声\\鼓掌"));
    table.set (KeyCode::make (96, false, false, false), utf8 ("欢呼\\好"));
    table.set (KeyCode::make (186, false, true, false), utf8 ("搞笑\\哈哈"));
    table.save (HotkeyTable::getDefaultFile());

    {
        // Declared before its window, so the window goes first; TestWindow does not own its
        // content.
        AssistSoundPanel page;
        TestWindow window ("board", &page, 760, 700);
        auto& grid = page.getLocalPanel().getSoundList().getGrid();
        // The tiles arrive while messages are dispatched. Stopping here on a timeout also protects
        // the getTiles()[0] access below.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 6; }));
        EXPECT_TRUE (screenshot ("board-local", screenArea (page)).existsAsFile());

        // triggerClick only posts the click, so messages must be pumped before the menu can appear
        // in the picture.
        grid.getTiles()[0]->getMenuButton().triggerClick();
        pumpMessages (300);
        screenshot ("board-tile-menu", screenArea (page));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (100);

        page.getPreviewTabButton().triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return page.getCurrentTab() == 3; }));
        screenshot ("board-preview", screenArea (page));
    }

    {
        SoundSettingPanel settings (nullptr);
        TestWindow window ("settings", &settings, 500, 100);
        screenshot ("sound-settings", screenArea (settings));
    }

    {
        juce::String result;
        add_directory_window add (result);
        add.setTopLeftPosition (100, 100);
        add.setVisible (true);
        screenshot ("dialog-add-category", add.getScreenBounds());

        SingleInputDialog rename (utf8 ("重命名"), utf8 ("新名称"), utf8 ("掌声"), result);
        rename.setTopLeftPosition (100, 100);
        rename.setVisible (true);
        screenshot ("dialog-rename", rename.getScreenBounds());

        SaveToCategoryDialog import (result);
        import.setTopLeftPosition (100, 100);
        import.setVisible (true);
        screenshot ("dialog-import", import.getScreenBounds());

        HotKeyDialog capture;
        capture.setTopLeftPosition (100, 100);
        capture.setVisible (true);
        // Passes the key in directly, with no real key press; 99 is the number pad's 3.
        capture.getPanel().keyCaptured (99, false, true, false);
        screenshot ("dialog-hotkey", capture.getScreenBounds());
    }

    // Lets messages left over from the closed windows run while the look is still installed.
    pumpMessages (50);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
