// Every page in Chinese and in English under Xvfb, with the program's look and
// font: in English no text the program sets is left Chinese, and every text fits
// the box the layout gives it. The same for the dialogs, the mixer window, the
// message boxes and the download cells. Screenshots of each for review.

#include "App/AppTexts.h"
#include "App/ArtWork.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/Translation.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWinLook.h"
#include "CheerBoard/UI/AssistSoundPanel.h"
#include "CheerBoard/HotkeyTable.h"
#include "CheerBoard/KeyCode.h"
#include "CheerBoard/UI/HotKeyDialog.h"
#include "CheerBoard/UI/SaveToCategoryDialog.h"
#include "CheerBoard/UI/add_directory_window.h"
#include "App/NoticeTexts.h"
#include "App/UI/AppAlerts.h"
#include "Downloads/UI/DownloadPanel.h"
#include "Downloads/UI/SelectCategoryDialog.h"
#include "Rack/EffectLibrary.h"
#include "Rack/UI/AddDirectoryWindow.h"
#include "Rack/UI/save_to_directory_window.h"
#include "Routing/UI/MixerPanel.h"
#include "RecordStudio/UI/StudioAlerts.h"
#include "SystemDevices/EngineRescue.h"
#include "support/MessageLoop.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    using L = Translation::Language;

    // Looks for one character between U+4E00 and U+9FFF, the main block of Chinese characters.
    // Chinese punctuation and full-width forms lie outside it, so a text made only of those does
    // not count, and neither does an empty one.
    bool hasHan (const juce::String& s)
    {
        for (auto c : s)
            if (c >= 0x4e00 && c <= 0x9fff)
                return true;
        return false;
    }

    /** Names that stay as they are in every language: effects, devices, the
        language choice itself, and the user's own sounds and categories below. */
    bool isName (const juce::String& s)
    {
        // The match is by substring, so one listed name exempts the whole text around it: "掌声\鼓掌"
        // passes because it contains "鼓掌". Text that mixes a name with a sentence therefore has to
        // be split before it is checked, as the download cells' tooltips are further down.
        for (const char* name : { "鼓掌", "欢迎", "笑声", "掌声", "Zuvtone设备", "Zuvtone降噪", "另类变声", "语言 / Language", "中文", "麦克风声音", "输出到播放或录音",
                                  "直播音效声卡助手" })
            if (s.contains (juce::String::fromUTF8 (name)))
                return true;
        return false;
    }

    float textWidth (const juce::Font& font, const juce::String& text)
    {
        // A text of several lines is as wide as its widest line, since the lines stand below each
        // other. An empty text has no lines and measures 0.
        float widest = 0;
        for (const auto& line : juce::StringArray::fromLines (text))
            widest = juce::jmax (widest, font.getStringWidthFloat (line));
        return widest;
    }

    /** A label's text fits when its lines fit the height and each line fits the
        width, squeezed at most as far as the label lets JUCE squeeze it (up to
        0.85 of its width: further looks cramped). */
    bool labelFits (const juce::Label& label)
    {
        // Only the space inside the label's border can hold text, so the border comes off before
        // anything is compared.
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto font = label.getFont();
        // Counts only the line breaks written in the text. Lines that come from wrapping are dealt
        // with by the layout at the end.
        const int lines = juce::StringArray::fromLines (label.getText()).size();
        // The larger value wins, so a label that allows 0.7 is still held to 0.85 and one that
        // insists on 1.0 is not squeezed. With an area 100 pixels wide, a text of 117 passes
        // (99.45) and one of 119 does not (101.15). The half pixel in each comparison absorbs
        // rounding.
        const float squeeze = juce::jmax (0.85f, label.getMinimumHorizontalScale());
        if ((float) lines * font.getHeight() <= (float) area.getHeight() + 0.5f
            && textWidth (font, label.getText()) * squeeze <= (float) area.getWidth() + 0.5f)
            return true;

        // Second chance for a text too wide for one line: it is wrapped at the area's width,
        // unsqueezed, and passes if the wrapped block is no higher than the area. This is how a
        // long sentence in a tall label fits.
        juce::AttributedString text (label.getText());
        text.setFont (label.getFont());
        juce::TextLayout layout;
        layout.createLayout (text, (float) area.getWidth());
        return layout.getHeight() <= (float) area.getHeight() + 0.5f && layout.getWidth() <= (float) area.getWidth() + 0.5f;
    }

    /** What does not fit, or stays Chinese in English, among the visible texts below the component. */
    void inspect (juce::Component& c, bool english, juce::StringArray& problems)
    {
        // A component that is hidden, lies in a hidden parent or is not on the desktop ends the
        // walk here without a problem. Pages that are not selected are skipped this way, but a
        // window inspected too early would also pass, so callers wait until it is showing.
        if (! c.isShowing() || c.getWidth() <= 0)
            return;

        // One text can yield two entries, one for its language and one for its size. Empty texts
        // are left out, and the bounds reported are relative to the component's parent.
        auto check = [&] (const juce::String& text, bool fits, const char* kind) {
            if (text.isEmpty())
                return;
            if (english && hasHan (text) && ! isName (text))
                problems.add (juce::String ("Chinese ") + kind + ": " + text);
            if (! fits)
                problems.add (juce::String ("clipped ") + kind + ": " + text + " in " + c.getBounds().toString());
        };

        // Only the kinds named in this chain are measured. Text that a component paints itself is
        // not seen here and needs a check of its own.
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            check (label->getText(), labelFits (*label), "label");
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        {
            // Follows the way JUCE's own look draws a toggle: the font shrinks with the height up
            // to 15, and the tick box takes 1.1 times the font size. A toggle 24 high and 120 wide
            // gets font 15 and tick 16.5, which leaves 93.5 pixels for its text.
            const float fontSize = juce::jmin (15.0f, (float) toggle->getHeight() * 0.75f);
            const float tick = fontSize * 1.1f;
            check (toggle->getButtonText(),
                   textWidth (juce::Font (fontSize), toggle->getButtonText()) <= (float) toggle->getWidth() - tick - 10.0f, "toggle");
        }
        else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
        {
            // The look in force chooses the font from the button's height, so the same caption can
            // fit one button and be clipped on a lower one.
            const auto font = c.getLookAndFeel().getTextButtonFont (*button, button->getHeight());
            check (button->getButtonText(), textWidth (font, button->getButtonText()) <= (float) button->getWidth() - 4.0f, "button");
        }
        else if (auto* group = dynamic_cast<juce::GroupComponent*> (&c))
        {
            const juce::Font font (15.0f);
            check (group->getText(), textWidth (font, group->getText()) <= (float) group->getWidth() - 20.0f, "frame title");
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            // Every entry is measured, not just the selected one, because whichever the user picks
            // has to fit the closed box. 24 pixels of the width are held back from the text.
            const auto font = c.getLookAndFeel().getComboBoxFont (*box);
            for (int i = 0; i < box->getNumItems(); ++i)
                check (box->getItemText (i), textWidth (font, box->getItemText (i)) <= (float) box->getWidth() - 24.0f, "choice");
        }

        // Stands outside the chain above because a label or button can carry a tooltip as well.
        // Only the language is checked: a tooltip opens in its own window and is not bound to the
        // component's size.
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
            if (english && hasHan (tip->getTooltip()) && ! isName (tip->getTooltip()))
                problems.add ("Chinese tooltip: " + tip->getTooltip());

        // The children add to the same list, so one call on a window collects the problems of its
        // whole visible tree.
        for (auto* child : c.getChildren())
            inspect (*child, english, problems);
    }

    /** A window's title fits its title bar beside the close button. */
    void inspectTitle (const juce::Component& window, bool english, juce::StringArray& problems)
    {
        const auto title = window.getName();
        if (english && hasHan (title) && ! isName (title))
            problems.add ("Chinese title: " + title);
        // Used for windows that are not a DocumentWindow, such as an AlertWindow, which cannot be
        // asked for a title bar height.
        int barHeight = 26;
        if (auto* document = dynamic_cast<const juce::DocumentWindow*> (&window))
            barHeight = document->getTitleBarHeight();
        // The title font is taken as 0.65 of the bar height, and two bar heights are held back
        // from the width. A bar of 26 gives a font of 16.9, and a window 400 wide leaves 348
        // pixels for the title.
        if (textWidth (juce::Font ((float) barHeight * 0.65f), title) > (float) (window.getWidth() - 2 * barHeight))
            problems.add ("clipped title: " + title + " in " + window.getBounds().toString());
    }

    void screenshot (const juce::Rectangle<int>& area, const juce::File& file)
    {
        // Cuts the area out of a picture of the whole screen, so it must be given in screen
        // coordinates, and anything lying over the window is in the picture too. The command's
        // result is not looked at: a missing picture does not fail a test.
        runCommand ({ "import", "-window", "root", "-crop",
                      juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                          + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                      file.getFullPathName() });
    }

    /** Waits for the message box a call opens (modal or not), inspects and shoots
        it once it has been on screen for a few ticks, then closes it. */
    class AlertInspector : private juce::Timer
    {
    public:
        // The timer starts with the object, so the inspector has to exist before the box is
        // opened. A blocking box keeps its caller waiting but still runs the message loop, and the
        // timer gets its turn there.
        AlertInspector (bool englishToCheck, juce::File shotFile) : english (englishToCheck), file (std::move (shotFile)) { startTimer (50); }
        ~AlertInspector() override { stopTimer(); }

        // Polled by the test while it runs the message loop. It is not reset, so each box needs an
        // inspector of its own.
        bool done = false;
        juce::StringArray problems;

    private:
        void timerCallback() override
        {
            auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            // The count goes up only when the first two conditions are false, that is, while a box
            // is showing. The fifth such tick, about a quarter of a second at 50 ms each, goes on
            // to the inspection and leaves the box time to be laid out and painted.
            if (alert == nullptr || ! alert->isShowing() || ++ticksShown < 5)
                return;
            // Stopped first so that the box is inspected and photographed only once.
            stopTimer();
            inspect (*alert, english, problems);
            inspectTitle (*alert, english, problems);
            screenshot (alert->getScreenBounds(), file);
            done = true;
            // Comes last because the box disappears once its modal state ends, and a box opened
            // asynchronously may be deleted with it. Its text and picture have to be taken before,
            // and nothing may use the pointer afterwards. A blocking call returns to the test
            // through this.
            alert->exitModalState (0);
        }

        bool english;
        juce::File file;
        int ticksShown = 0;
    };

    // Holds a language for one pass of a loop. The destructor also runs when an ASSERT leaves the
    // test early, so later tests do not start in English.
    struct LanguageScope
    {
        // The texts are filled again after each change of language, in that order. The destructor
        // goes back to Chinese whatever language was set before.
        explicit LanguageScope (L l) { Translation::setCurrent (l); AppTexts::fill(); }
        ~LanguageScope()            { Translation::setCurrent (L::chinese); AppTexts::fill(); }
    };
}

TEST (Languages, EveryPageShowsItsTextsInTheLanguageAndTheyFit)
{
    TempProgramFolder home;
    ArtWork::installMissing (getProgramFile ("images"));
    // Drops cached pictures that nobody holds any more, so that images loaded by earlier tests do
    // not stand in for those just installed.
    juce::ImageCache::releaseUnusedImages();
    // The pictures go to the build folder rather than the temporary program folder, so they remain
    // after the test for someone to look at.
    const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();

    // A board with sounds and hotkeys: the tiles' labels are texts of the program's too.
    for (const char* name : { "鼓掌.mp3", "欢迎.mp3", "笑声.mp3" })
    {
        const auto file = home.file ("sound/" + juce::String::fromUTF8 ("掌声")).getChildFile (juce::String::fromUTF8 (name));
        file.getParentDirectory().createDirectory();
        // The files only have to exist under their names for tiles to appear; no sound is played
        // here.
        file.replaceWithText ("ID3");
    }
    // A sound is named by its category and file name without the extension, joined by a backslash.
    // The three keys differ in kind so that the tiles show labels of different lengths. The table
    // is saved before the main component is created below.
    HotkeyTable table;
    table.set (KeyCode::numberPad (1), juce::String::fromUTF8 ("掌声\\鼓掌"));
    table.set (KeyCode::make ('A', false, true, true), juce::String::fromUTF8 ("掌声\\欢迎"));
    table.set (KeyCode::make (32, false, true, false), juce::String::fromUTF8 ("掌声\\笑声"));
    ASSERT_TRUE (table.save (HotkeyTable::getDefaultFile()));

    for (const auto language : { L::chinese, L::english })
    {
        // In the Chinese pass only the fit is checked; the search for Chinese text is switched on
        // for English alone.
        const bool english = language == L::english;
        SCOPED_TRACE (english ? "English" : "Chinese");
        LanguageScope scope (language);
        MainWinLook look;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        {
            // Held by pointer so that it can be destroyed before the look and the language it was
            // built with go away.
            auto main = std::make_unique<MainComponent>();
            main->setBounds (0, 0, 820, 700);
            // Without a place on the desktop nothing counts as showing, and inspect() would return
            // without checking anything.
            main->addToDesktop (0);
            main->setVisible (true);
            auto& right = main->getRightPanel();

            // Each message is paired with the page it should bring up and with the name used in
            // the trace and the picture's file name.
            const struct { int message; juce::Component* page; const char* name; } pages[] = {
                { msgShowEnginePage,   &right.getVSTHostPanel(),      "engine" },
                { msgShowCheerBoard,   &right.getAssistSoundPanel(),  "cheer-board" },
                { msgShowNewsPage,     &right.getNewsPanel(),         "news" },
                { msgShowDownloads,    &right.getDownloadPanel(),     "downloads" },
                { msgShowRecordStudio, &right.getRecordStudioPanel(), "studio" },
                { msgShowSettings,     &right.getSettingPanel(),      "settings" },
            };
            for (const auto& p : pages)
            {
                SCOPED_TRACE (p.name);
                // The page is switched by message, as the program does it, so the change takes
                // effect only while the message loop runs. The wait ends when the page is visible,
                // and the extra 200 ms let it lay out and paint before it is photographed.
                post (&right, p.message);
                ASSERT_TRUE (runMessageLoopUntil ([&] { return p.page->isVisible(); }));
                pumpMessages (200);

                juce::StringArray problems;
                // Walks the whole main component, so the parts around the page are checked again
                // with each page.
                inspect (*main, english, problems);
                EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");

                const auto area = main->getScreenBounds();
                // The suffix separates several pictures of one page: "-lower" on the settings page
                // in English gives page-en-settings-lower.png, and an empty suffix gives
                // page-en-settings.png.
                const auto shot = [&] (const juce::String& suffix) {
                    runCommand ({ "import", "-window", "root", "-crop",
                                  juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                                      + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                  folder.getChildFile (juce::String ("page-") + (english ? "en-" : "zh-") + p.name + suffix + ".png")
                                      .getFullPathName() });
                };
                shot ({});

                if (p.page == &right.getAssistSoundPanel())   // a tile's hotkey menu
                {
                    auto& grid = right.getAssistSoundPanel().getLocalPanel().getSoundList().getGrid();
                    // The tiles may arrive after the page itself. Three is the number of sound
                    // files written above, and the first inspection may have run before they were
                    // there, so the component is inspected again.
                    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getTiles().size() == 3; }));
                    pumpMessages (100);
                    juce::StringArray tiles;
                    inspect (*main, english, tiles);
                    EXPECT_TRUE (tiles.isEmpty()) << tiles.joinIntoString ("\n");
                    shot ("-tiles");
                    // triggerClick() only queues the click, so the menu opens while the messages
                    // are pumped.
                    grid.getTiles()[0]->getMenuButton().triggerClick();
                    pumpMessages (300);
                    // A fixed area larger than the 820 by 700 component, because the menu is a
                    // window of its own and can reach beyond the edge. The menu's texts are not
                    // inspected, only photographed.
                    runCommand ({ "import", "-window", "root", "-crop", "1000x800+0+0",
                                  folder.getChildFile (juce::String ("page-") + (english ? "en-" : "zh-") + "tile-menu.png").getFullPathName() });
                    // An open menu would lie over the next page and its picture.
                    juce::PopupMenu::dismissAllActiveMenus();
                    pumpMessages (100);
                }

                if (p.page == &right.getSettingPanel())   // the page's lower half, scrolled
                {
                    auto& viewport = right.getSettingPanel().getViewport();
                    // The content's full height is more than the viewport can scroll, and JUCE
                    // limits it to the last position, so the bottom of the page is shown whatever
                    // its length.
                    viewport.setViewPosition (0, right.getSettingPanel().getContent().getHeight());
                    pumpMessages (200);
                    juce::StringArray lower;
                    inspect (*main, english, lower);
                    EXPECT_TRUE (lower.isEmpty()) << lower.joinIntoString ("\n");
                    shot ("-lower");
                    viewport.setViewPosition (0, 0);
                }
            }
            // The components go while the look is still the default one, and the short pump lets
            // messages they left behind run out.
            main = nullptr;
            pumpMessages (20);
        }
        // The look is a local of this pass, so JUCE must stop using it before it is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

TEST (Languages, DialogsMessageBoxesAndDownloadCellsShowTheirTextsInTheLanguageAndTheyFit)
{
    TempProgramFolder home;
    ArtWork::installMissing (getProgramFile ("images"));
    juce::ImageCache::releaseUnusedImages();
    const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    // One category for sounds and one for effects exist before any dialog opens. Both are called
    // "掌声", which isName() accepts in the English pass.
    home.file ("sound/" + juce::String::fromUTF8 ("掌声")).createDirectory();
    ASSERT_TRUE (EffectLibrary::addCategory (juce::String::fromUTF8 ("掌声")));

    for (const auto language : { L::chinese, L::english })
    {
        const bool english = language == L::english;
        SCOPED_TRACE (english ? "English" : "Chinese");
        LanguageScope scope (language);
        // Follows the choice of language and comes before the first dialog or message box is made.
        // The mappings are taken away again at the end of the pass.
        AppAlerts::installToolkitTexts();
        MainWinLook look;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        const auto shotFile = [&] (const juce::String& name) {
            return folder.getChildFile (juce::String ("dialog-") + (english ? "en-" : "zh-") + name + ".png");
        };

        // The dialogs hold on to this string, the route memory and the router, so all three are
        // declared before the table and outlive each window.
        juce::String result;
        RouteMemory memory;
        memory.remember ("zuvtest-browser", "Browser", ProgramRoute::bypass);   // remembered, not playing
        StreamRouter router (memory);
        // Holds functions rather than finished windows: each dialog is built when its turn comes,
        // with the language and the look already set, and only one is open at a time.
        const struct { const char* name; std::function<std::unique_ptr<juce::Component>()> make; } dialogs[] = {
            { "hotkey",            [] { return std::make_unique<HotKeyDialog>(); } },
            { "add-sound-category", [&] { return std::make_unique<add_directory_window> (result); } },
            { "import-category",   [&] { return std::make_unique<SaveToCategoryDialog> (result); } },
            { "add-effect-category", [&] { return std::make_unique<AddDirectoryWindow> (result, juce::String()); } },
            { "save-effect",       [&] { return std::make_unique<save_to_directory_window> (result, juce::String()); } },
            { "download-sound-category", [&] { return std::make_unique<DownSelectCategoryDialog> (result); } },
            { "download-effect-category", [&] { return std::make_unique<EffectSelectCategoryDialog> (result); } },
            { "mixer",             [&] { return std::make_unique<MixerWindow> (router); } },
        };
        for (const auto& d : dialogs)
        {
            SCOPED_TRACE (d.name);
            auto window = d.make();
            window->setTopLeftPosition (40, 40);
            window->setVisible (true);
            // An empty list of problems means something only once the window is showing, because
            // inspect() passes over anything that is not.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return window->isShowing(); }));
            pumpMessages (200);
            juce::StringArray problems;
            inspect (*window, english, problems);
            inspectTitle (*window, english, problems);
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
            screenshot (window->getScreenBounds(), shotFile (d.name));
            // Destroyed before the next dialog opens at the same position, so that it does not get
            // into that picture.
            window = nullptr;
            pumpMessages (20);
        }

        // The program's message boxes, modal and not, with texts they are opened with.
        const auto utf8 = [] (const char* t) { return tr8 (t); };
        // Some of these calls block until the box is closed and others return at once. The
        // inspector's timer serves both, so the loop below need not tell them apart.
        const struct { const char* name; std::function<void()> open; } alerts[] = {
            { "delete-category", [&] { AppAlerts::askOkCancel (AppTexts::get (25)); } },
            { "offer-category",  [&] { AppAlerts::askOkCancel (utf8 ("还没有创建类别, 请到列表界面,创建类别,然后再保存!") + utf8 (NoticeTexts::offerCategory),
                                                               nullptr, utf8 (NoticeTexts::newCategory), utf8 (NoticeTexts::cancel)); } },
            { "category-name",   [&] { AppAlerts::askText (utf8 (NoticeTexts::newCategory), utf8 (NoticeTexts::categoryName),
                                                           utf8 (NoticeTexts::defaultCategory)); } },
            { "bad-category",    [&] { AppAlerts::showInfo (utf8 (NoticeTexts::badCategoryName)); } },
            { "engine-stuck",    [&] { AppAlerts::showInfoAsync (EngineRescue::stuckText()); } },
            { "studio-replace",  [&] { StudioAlerts::confirm (StudioAlerts::replaceFileQuestion (juce::File ("/tmp/take-1.wav")), [] (bool) {}); } },
            { "toolkit-yes-no",  [&] { juce::AlertWindow::showAsync (juce::MessageBoxOptions().withTitle (utf8 ("提示"))
                                                                       .withMessage (utf8 (NoticeTexts::offerCategory).trim())
                                                                       .withButton ("Yes").withButton ("No"), nullptr); } },
        };
        for (const auto& a : alerts)
        {
            SCOPED_TRACE (a.name);
            // Created before open(): a blocking call comes back only after this inspector has
            // closed the box.
            AlertInspector inspector (english, shotFile (juce::String ("alert-") + a.name));
            a.open();
            // For a blocking box this is already true. For one opened asynchronously the box
            // appears, is inspected and is closed while this loop runs.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return inspector.done; }));
            EXPECT_TRUE (inspector.problems.isEmpty()) << inspector.problems.joinIntoString ("\n");
            // Lets the closed box go away, so that the next inspector does not take it for its
            // own.
            pumpMessages (50);
        }

        // The downloads page with cells: running (before and with its first bytes) and
        // failed for every reason a download can give.
        {
            auto main = std::make_unique<MainComponent>();
            main->setBounds (0, 0, 820, 700);
            main->addToDesktop (0);
            main->setVisible (true);
            auto& right = main->getRightPanel();
            post (&right, msgShowDownloads);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return right.getDownloadPanel().isVisible(); }));

            auto& cells = right.getDownloadPanel().getCellList();
            // Builds an item in any state without a download taking place. -1 for the two sizes
            // stands for a download with no byte counts.
            const auto item = [] (int kind, int status, const juce::String& reason, juce::int64 received, juce::int64 total) {
                auto i = DownloadItem::create (kind, juce::String::fromUTF8 ("掌声/鼓掌.mp3"), {});
                i.dir = juce::String::fromUTF8 ("掌声");
                i.status = status;
                i.reason = reason;
                i.received = received;
                i.total = total;
                return i;
            };
            {
                // The list is filled under its lock, and the block ends before the cells are
                // rebuilt.
                const juce::ScopedLock sl (cells.getLock());
                auto& items = cells.getItems();
                items.add (item (DownloadItem::sound, DownloadItem::downloading, {}, -1, -1));
                // Half received: 1536 KB of 3072 KB.
                items.add (item (DownloadItem::effect, DownloadItem::downloading, {}, 1536 * 1024, 3 * 1024 * 1024));
                items.add (item (DownloadItem::sound, DownloadItem::complete, {}, -1, -1));
                items.add (item (DownloadItem::sound, DownloadItem::incomplete, utf8 (NoticeTexts::reasonCancelled), -1, -1));
                for (const char* reason : { NoticeTexts::reasonTimeout, NoticeTexts::reasonNoConnection, NoticeTexts::reasonSignIn,
                                            NoticeTexts::reasonSignature, NoticeTexts::reasonNoKey, NoticeTexts::reasonUnsafeEntries,
                                            NoticeTexts::reasonBadArchive, NoticeTexts::reasonWrite, NoticeTexts::reasonBadName,
                                            NoticeTexts::reasonBadPluginList })
                    items.add (item (DownloadItem::effect, DownloadItem::failed, utf8 (reason), -1, -1));
                // This reason is completed with the server's status code, so it is tested with a
                // number at its end.
                items.add (item (DownloadItem::effect, DownloadItem::failed, utf8 (NoticeTexts::reasonStatus) + "503", -1, -1));
            }
            cells.rebuild();
            // The panel's own size has not changed, so JUCE would not lay it out by itself; the
            // call places the new cells.
            right.getDownloadPanel().resized();
            // The count follows from the items above: four single ones, ten reasons and the one
            // with a status code make 15. A reason added to the list needs this number raised, or
            // the wait fails.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return cells.getCells().size() == 15 && cells.getCells()[0]->isShowing(); }));
            pumpMessages (200);

            juce::StringArray problems;
            inspect (*main, english, problems);
            for (auto* cell : cells.getCells())
            {
                // The cell draws its status line in 10 pt on 98 px and cuts it off with dots
                // (the whole reason is in the tooltip). Two Chinese reasons are longer.
                const auto line = cell->getStatusLine();
                // Checked here because the cell paints this line itself and inspect() does not see
                // it.
                if (english && textWidth (juce::Font (10.0f), line) > 98.0f)
                    problems.add ("clipped status line: " + line);
                // Goes line by line because isName() accepts a whole text for one name in it. In a
                // tooltip of "掌声/鼓掌.mp3" and a Chinese reason below it, the first line would
                // excuse the second if they were checked together.
                for (const auto& tipLine : juce::StringArray::fromLines (cell->getTooltip()))
                    if (english && hasHan (tipLine) && ! isName (tipLine))
                        problems.add ("Chinese tooltip line: " + tipLine);
                // No exception for names here: in English a status line may hold no Chinese
                // characters at all.
                if (english && hasHan (line))
                    problems.add ("Chinese status line: " + line);
            }
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
            screenshot (main->getScreenBounds(), folder.getChildFile (juce::String ("page-") + (english ? "en-" : "zh-") + "downloads-cells.png"));
            main = nullptr;
            pumpMessages (20);
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // JUCE keeps its text mappings for the whole process, so they are removed before the next
        // language or another test.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }
}
