// The web pages inside the program, as a user sees them: the news page in the
// main window; the sign-in dialog, the account menu with its badge and the
// user information from the portrait; both stores from the buttons of the
// cheer-sound board and the effect library. Screenshots of the main window
// with the dialog over it go to build/screenshots/ for review; each must show
// a rendered page (not a blank area), at the place and size its owner gives it.

#include "WebTestSupport.h"
#include "App/ArtWork.h"
#include "App/MessageCodes.h"
#include "App/ProgramFolder.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWinLook.h"
#include "App/NoticeTexts.h"
#include "App/UI/AppAlerts.h"
#include "CheerBoard/UI/AssistSoundPanel.h"
#include "Downloads/UI/DownloadPanel.h"
#include "Downloads/DownloadItem.h"
#include "Downloads/UI/SelectCategoryDialog.h"
#include "Engine/UI/VSTHostPanel.h"
#include "Rack/UI/EFFECT_LIST_PANEL.h"
#include "Web/UI/MyLoginDlg.h"
#include "Web/UI/NewsPanel.h"
#include "Web/UI/StoreDlg.h"
#include "Web/UI/UserInfoDlg.h"

#include <set>

namespace
{
    juce::File screenshot (const juce::String& name, juce::Rectangle<int> area)
    {
        pumpMessages (500);
        const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        const auto crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                        + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
        runCommand ({ "import", "-window", "root", "-crop", crop, "+repage", file.getFullPathName() });
        return file;
    }

    /** The share of pixels in the picture that are neither white nor the window background. */
    double inkShare (const juce::File& png)
    {
        const auto image = juce::ImageFileFormat::loadFrom (png);
        if (! image.isValid())
            return 0.0;
        int ink = 0, all = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2, ++all)
                if (image.getPixelAt (x, y).getBrightness() < 0.85f)
                    ++ink;
        return all > 0 ? (double) ink / all : 0.0;
    }

    /** Colours present in the picture (coarsely): a page with styles shows several. */
    int colourCount (const juce::File& png)
    {
        const auto image = juce::ImageFileFormat::loadFrom (png);
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                colours.insert (image.getPixelAt (x, y).getARGB() & 0xfff0f0f0);
        return (int) colours.size();
    }
}

class WebScreenshots : public OwnServiceWebTest
{
protected:
    void SetUp() override
    {
        OwnServiceWebTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        ArtWork::installMissing (getProgramFile ("images"));

        main = std::make_unique<MainComponent>();
        mainWindow = std::make_unique<juce::DocumentWindow> ("Zuvtone", juce::Colours::white, juce::DocumentWindow::allButtons);
        mainWindow->setUsingNativeTitleBar (true);
        mainWindow->setContentNonOwned (main.get(), true);
        mainWindow->setResizable (true, false);
        mainWindow->setTopLeftPosition (60, 60);
        mainWindow->setVisible (true);
        mainWindow->toFront (true);
        pumpMessages (200);
    }

    void TearDown() override
    {
        if (mainWindow != nullptr)
            mainWindow->clearContentComponent();
        main = nullptr;
        mainWindow = nullptr;
        OwnServiceWebTest::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The main window on the screen with its title bar (and what lies over it). */
    juce::Rectangle<int> mainWindowArea() const
    {
        const auto r = mainWindow->getScreenBounds();
        return { r.getX() - 2, r.getY() - 30, r.getWidth() + 4, r.getHeight() + 32 };
    }

    /** Whether the browser's native window is on the screen (X's map state). */
    static bool onScreen (BrowserWindow& browser)
    {
        const auto info = runCommand ({ "xwininfo", "-id", juce::String (browser.getSocketWindowId()) });
        return info.fromFirstOccurrenceOf ("Map State:", false, false).trim().startsWith ("IsViewable");
    }

    /** Waits until the dialog shows its browser with a loaded page. */
    BrowserWindow* waitForPage (BrowserDialog& dialog)
    {
        if (! runMessageLoopUntil ([&] { return dialog.getShownBrowser() != nullptr; }, 20000))
            return nullptr;
        auto* browser = dynamic_cast<BrowserWindow*> (dialog.getShownBrowser());
        return browser != nullptr && evaluatesTo (*browser, "document.readyState + location.protocol", "completehttp:") ? browser : nullptr;
    }

    /** Runs `open`, which opens a modal dialog of the given type (at once or
        from the message loop); `whileOpen` gets the dialog, which is then
        closed. Any other modal component fails the test and is closed. */
    template <typename Dialog>
    void whileShown (std::function<void()> open, std::function<void (Dialog&)> whileOpen)
    {
        bool answered = false;
        ModalAnswer::next ([&] (juce::Component& modal) {
            answered = true;
            if (auto* dialog = dynamic_cast<Dialog*> (&modal))
            {
                whileOpen (*dialog);
                dialog->closeButtonPressed();
                return;
            }
            ADD_FAILURE() << "unexpected modal component: " << modal.getDescription() << " / " << modal.getName();
            modal.exitModalState (0);
        }, 20000);
        open();
        EXPECT_TRUE (runMessageLoopUntil ([&] { return answered; }, 25000)) << "no dialog opened";
        pumpMessages (100);
    }

    /** The dialog is centred on the main window. The window manager puts a new
        window's frame where its client was asked to go: the dialog may sit one
        title bar lower. */
    void expectCentredOnMainWindow (juce::Component& dialog)
    {
        const auto offset = dialog.getScreenBounds().getCentre() - mainWindow->getScreenBounds().getCentre();
        EXPECT_LE (std::abs (offset.x), 2) << dialog.getName();
        EXPECT_GE (offset.y, -2) << dialog.getName();
        EXPECT_LE (offset.y, 32) << dialog.getName();
    }

    /** Shows a store from its button and checks and photographs it. */
    void checkStore (juce::Button& button, StoreDlg::Kind kind, const juce::String& name)
    {
        whileShown<StoreDlg> ([&] { button.triggerClick(); }, [&] (StoreDlg& dialog) {
            auto* browser = waitForPage (dialog);
            ASSERT_NE (browser, nullptr);
            EXPECT_EQ (browser->getName(), StoreDlg::browserNameFor (kind));
            EXPECT_EQ (BrowserHost::clientForWindowName (browser->getName()), BrowserHost::Client::login);
            EXPECT_EQ (evaluate (*browser, "location.href"), StoreDlg::addressFor (kind));
            EXPECT_EQ (dialog.getContentComponent()->getBounds().getWidth(), 800);
            EXPECT_EQ (dialog.getContentComponent()->getBounds().getHeight(), 600);
            EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
            expectCentredOnMainWindow (dialog);

            const auto pageShot = screenshot (name + "-page", browser->getScreenBounds());
            EXPECT_GT (inkShare (pageShot), 0.01) << name << " looks blank";
            EXPECT_GT (colourCount (pageShot), 4) << name;
            screenshot (name, mainWindowArea());
        });
    }

    MainWinLook look;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};

TEST_F (WebScreenshots, NewsPageInTheMainWindow)
{
    // The news browser made the way the start-up thread makes it.
    createBrowserWindow (main.get(), { 100, 0, 800, 800 }, NewsPanel::browserName, newsAddress());
    ASSERT_TRUE (runMessageLoopUntil ([] { return newsHasDocument(); }, 20000));
    auto* browser = findBrowserWindow (NewsPanel::browserName);
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isVisible());   // created hidden: nothing of it on the screen
    pumpMessages (300);
    EXPECT_FALSE (onScreen (*browser));

    // The news page shows it over its area: 3 pixels narrower, 45 lower than the panel.
    auto& newsPanel = main->getRightPanel().getNewsPanel();
    post (&main->getRightPanel(), msgShowNewsPage);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return newsPanel.isVisible() && browser->isVisible(); }));
    EXPECT_EQ (browser->getBounds(), main->getLocalArea (&newsPanel, juce::Rectangle<int> (0, 40, newsPanel.getWidth() - 3,
                                                                                           newsPanel.getHeight() - 45)));
    ASSERT_TRUE (evaluatesTo (*browser, "document.readyState", "complete"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return onScreen (*browser); }));

    const auto shot = screenshot ("web-news", mainWindowArea());
    const auto pageShot = screenshot ("web-news-page", browser->getScreenBounds());
    EXPECT_GT (inkShare (pageShot), 0.01) << "the news page looks blank";
    EXPECT_GT (colourCount (pageShot), 4);
    EXPECT_TRUE (shot.existsAsFile());

    // Another page hides it; resizing while it shows keeps it fitted.
    post (&main->getRightPanel(), msgShowCheerBoard);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! browser->isVisible(); }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! onScreen (*browser); }));
    screenshot ("web-news-hidden", mainWindowArea());   // the cheer board, no page over it
    post (&main->getRightPanel(), msgShowNewsPage);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return browser->isVisible(); }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return onScreen (*browser); }));
    EXPECT_TRUE (evaluatesTo (*browser, "document.readyState", "complete"));   // the page lives on while hidden
    mainWindow->setSize (1000, 760);
    pumpMessages (100);
    EXPECT_EQ (browser->getWidth(), newsPanel.getWidth() - 3);
    EXPECT_EQ (browser->getHeight(), newsPanel.getHeight() - 45);
}

TEST_F (WebScreenshots, LoginDialogFromTheAccountMenu)
{
    auto& portrait = main->getLeftPanel().getPortrait();
    whileShown<MyLoginDlg> ([&] { portrait.menuItemChosen (Portrait::menuLogin); }, [&] (MyLoginDlg& dialog) {
        auto* browser = waitForPage (dialog);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (dialog.getContentComponent()->getBounds(), juce::Rectangle<int> (0, 0, 330, 440));
        EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 0, 330, 440));
        EXPECT_EQ (evaluate (*browser, "location.pathname"), "/win-login");
        expectCentredOnMainWindow (dialog);

        EXPECT_GT (inkShare (screenshot ("web-login-page", browser->getScreenBounds())), 0.01) << "the sign-in page looks blank";
        screenshot ("web-login-dialog", mainWindowArea());
    });
}

TEST_F (WebScreenshots, AccountMenuWithBadgeAndUserInformation)
{
    // A yearly VIP: the badge shows the variant label with its number.
    ASSERT_TRUE (signInInBrowser (user, password));
    window->setVisible (false);   // only its session was wanted
    mainWindow->toFront (true);
    const auto cookie = (sessionCookieName() + "=" + sessionCookieValue()).toStdString();
    ASSERT_EQ (topUp (cookie, "2"), 200);
    auto& portrait = main->getLeftPanel().getPortrait();
    juce::String notice;
    fetchUserInfo (portrait, user, &notice);
    ASSERT_TRUE (portrait.isSignedIn());
    EXPECT_TRUE (portrait.badgeText().startsWith ("VIP")) << portrait.badgeText();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! portrait.isShowingDefaultPicture(); }, 5000));

    screenshot ("web-account-badge", portrait.getScreenBounds().expanded (10));

    // The menu, opened by a click on the picture.
    bool menuShown = false;
    ModalAnswer::next ([&] (juce::Component&) {
        menuShown = true;
        screenshot ("web-account-menu", mainWindowArea());
        juce::PopupMenu::dismissAllActiveMenus();
    });
    const auto spot = portrait.getScreenPosition() + juce::Point<int> (20, 20);
    runCommand ({ "xdotool", "mousemove", juce::String (spot.x), juce::String (spot.y) });
    pumpMessages (200);
    runCommand ({ "xdotool", "click", "1" });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return menuShown; }, 10000)) << "no menu";
    pumpMessages (200);

    whileShown<UserInfoDlg> ([&] { portrait.menuItemChosen (Portrait::menuUserInfo); }, [&] (UserInfoDlg& dialog) {
        EXPECT_EQ (dialog.getInfo().getBounds().getWidth(), 350);
        expectCentredOnMainWindow (dialog);
        screenshot ("web-user-info", mainWindowArea());
    });
}

TEST_F (WebScreenshots, StoresFromTheCheerBoardAndTheEffectLibrary)
{
    post (&main->getRightPanel(), msgShowCheerBoard);
    pumpMessages (200);
    checkStore (main->getRightPanel().getAssistSoundPanel().getStoreButton(), StoreDlg::Kind::sounds, "web-store-sounds");

    post (&main->getRightPanel(), msgShowEnginePage);
    pumpMessages (200);
    auto& library = main->getRightPanel().getVSTHostPanel().getEffectPanel().getEffectListPanel();
    EXPECT_TRUE (library.getStoreButton().isShowing());
    EXPECT_EQ (library.getStoreButton().getBottom(), library.getHeight());
    checkStore (library.getStoreButton(), StoreDlg::Kind::effects, "web-store-effects");
}

TEST_F (WebScreenshots, TheCategoryDialogOpensAboveTheStoreWithTheFocus)
{
    getProgramFile (juce::String::fromUTF8 ("sound/欢乐")).createDirectory();
    post (&main->getRightPanel(), msgShowCheerBoard);
    pumpMessages (200);

    whileShown<StoreDlg> ([&] { main->getRightPanel().getAssistSoundPanel().getStoreButton().triggerClick(); }, [&] (StoreDlg& store) {
        auto* browser = waitForPage (store);
        ASSERT_NE (browser, nullptr);
        // The user's click lands in the page (the browser program's window has the focus).
        ASSERT_TRUE (clickElement (*browser, "h3"));
        pumpMessages (300);

        bool seen = false;
        ModalAnswer::next ([&] (juce::Component& modal) {
            seen = true;
            auto* dialog = dynamic_cast<SelectCategoryDialog*> (&modal);
            ASSERT_NE (dialog, nullptr) << modal.getName();
            // Looked at from a message of its own: the answer runs in a timer, and
            // while it does no other timer of the program (the dialog's own) runs.
            juce::MessageManager::callAsync ([&, dialog] {
                const auto id = juce::String ((juce::pointer_sized_int) dialog->getPeer()->getNativeHandle());
                const auto active = [] { return runCommand ({ "xdotool", "getactivewindow" }).trim(); };
                EXPECT_TRUE (runMessageLoopUntil ([&] { return active() == id; }, 5000))
                    << "the focus is on " << runCommand ({ "xprop", "-id", active(), "WM_NAME" });
                const auto stacking = runCommand ({ "xprop", "-root", "_NET_CLIENT_LIST_STACKING" });
                const auto top = juce::String (stacking.fromLastOccurrenceOf (",", false, false).trim().getHexValue64());
                EXPECT_EQ (top, id) << "the dialog is not the top window: " << runCommand ({ "xprop", "-id", top, "WM_NAME" });
                EXPECT_TRUE (store.getScreenBounds().contains (dialog->getScreenBounds().getCentre()));
                screenshot ("downloads-category-dialog", store.getScreenBounds().expanded (20, 40));
                dialog->exitModalState (0);
            });
        }, 20000);
        main->getRightPanel().getDownloadPanel().addDownload (1, juce::String::fromUTF8 ("掌声"), site);
        EXPECT_TRUE (seen);
    });
}

TEST_F (WebScreenshots, PagesWhileTheServiceIsAwaySayItInChineseWithARetry)
{
    service = nullptr;   // the service stops

    createBrowserWindow (main.get(), { 100, 0, 800, 800 }, NewsPanel::browserName, newsAddress());
    ASSERT_TRUE (runMessageLoopUntil ([] { return newsHasDocument(); }, 20000));
    auto* news = findBrowserWindow (NewsPanel::browserName);
    ASSERT_NE (news, nullptr);
    post (&main->getRightPanel(), msgShowNewsPage);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return news->isVisible() && onScreen (*news); }));
    EXPECT_TRUE (evaluatesTo (*news, "document.title", juce::String::fromUTF8 ("无法打开页面")));
    EXPECT_EQ (evaluate (*news, "document.getElementById ('retry').textContent"), juce::String::fromUTF8 ("重试"));
    screenshot ("web-news-offline", mainWindowArea());

    auto& portrait = main->getLeftPanel().getPortrait();
    whileShown<MyLoginDlg> ([&] { portrait.menuItemChosen (Portrait::menuLogin); }, [&] (MyLoginDlg& dialog) {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return dialog.getShownBrowser() != nullptr; }, 20000));
        auto* browser = dynamic_cast<BrowserWindow*> (dialog.getShownBrowser());
        ASSERT_NE (browser, nullptr);
        EXPECT_TRUE (evaluatesTo (*browser, "document.title", juce::String::fromUTF8 ("无法打开页面")));
        // All of it inside the small dialog: nothing cut at the right.
        EXPECT_EQ (evaluate (*browser, "String (document.documentElement.scrollWidth <= window.innerWidth)"), "true");
        screenshot ("web-login-offline", dialog.getScreenBounds().expanded (10, 40));
    });
}

TEST_F (WebScreenshots, MessageBoxesAreOpaqueFramedAndSpeakChinese)
{
    AppAlerts::installToolkitTexts();
    post (&main->getRightPanel(), msgShowDownloads);
    pumpMessages (200);

    const struct { const char* name; std::function<void()> open; juce::StringArray buttons; } boxes[] = {
        { "alert-info", [this] { AppAlerts::showInfo (juce::String::fromUTF8 (NoticeTexts::sessionEnded), main.get()); },
          { juce::String::fromUTF8 ("确定") } },
        { "alert-ok-cancel", [this] { juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, juce::String::fromUTF8 ("提示"),
                                                                          juce::String::fromUTF8 ("所选分类中已经存在同名音效,还要继续下载吗?"),
                                                                          {}, {}, main.get(), nullptr); },
          { juce::String::fromUTF8 ("确定"), juce::String::fromUTF8 ("取消") } },
        { "alert-warning", [this] { juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, juce::String::fromUTF8 ("提示"),
                                                                       juce::String::fromUTF8 ("无法写入文件"), {}, main.get()); },
          { juce::String::fromUTF8 ("确定") } },
    };
    for (const auto& box : boxes)
    {
        bool seen = false;
        ModalAnswer::next ([&] (juce::Component& modal) {
            seen = true;
            auto* alert = dynamic_cast<juce::AlertWindow*> (&modal);
            ASSERT_NE (alert, nullptr);
            EXPECT_TRUE (alert->isOpaque()) << box.name;
            for (const auto& text : box.buttons)
                EXPECT_NE (ModalAnswer::findButton (*alert, text), nullptr) << box.name << ": no " << text;
            EXPECT_EQ (ModalAnswer::findButton (*alert, "OK"), nullptr) << box.name;
            EXPECT_EQ (ModalAnswer::findButton (*alert, "Cancel"), nullptr) << box.name;

            // The icon whole inside the box: the box's top rows hold only the frame and white.
            const auto shot = juce::ImageFileFormat::loadFrom (screenshot (juce::String ("web-") + box.name, alert->getScreenBounds().expanded (30)));
            ASSERT_TRUE (shot.isValid());
            const auto frame = shot.getPixelAt (30, 30 + alert->getHeight() / 2);   // the left edge of the box
            EXPECT_LT (frame.getBrightness(), 0.9f) << box.name << ": no visible frame";
            for (int x = 32; x < 30 + alert->getWidth() - 2; ++x)
                EXPECT_GT (shot.getPixelAt (x, 32).getBrightness(), 0.95f) << box.name << ": something cut at the top, x " << x;
            alert->exitModalState (0);
        });
        box.open();
        EXPECT_TRUE (seen) << box.name;
    }

    // An empty combo box's list says so in Chinese.
    juce::ComboBox empty;
    EXPECT_EQ (empty.getTextWhenNoChoicesAvailable(), juce::String::fromUTF8 ("(没有可选的项)"));
}

TEST_F (WebScreenshots, ARefusedSessionSignsOutTheAccountView)
{
    // A download answered 401 posts message 51 to the main component.
    ASSERT_TRUE (signInInBrowser (user, password));
    window->setVisible (false);
    auto& portrait = main->getLeftPanel().getPortrait();
    fetchUserInfo (portrait, user);
    ASSERT_TRUE (portrait.isSignedIn());

    juce::String notice;
    ModalAnswer::next ([&notice] (juce::Component& modal) { notice = modal.getDescription(); modal.exitModalState (0); });
    post (main.get(), msgSessionEnded);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice.isNotEmpty(); }));
    EXPECT_TRUE (notice.contains (juce::String::fromUTF8 ("登录已过期"))) << notice;
    EXPECT_FALSE (portrait.isSignedIn());
}

TEST_F (WebScreenshots, DownloadCellsShowProgressAndReasons)
{
    post (&main->getRightPanel(), msgShowDownloads);
    pumpMessages (200);
    auto& panel = main->getRightPanel().getDownloadPanel();
    auto& list = panel.getCellList();

    const auto make = [] (int kind, const char* name, int status, const char* reason, juce::int64 received, juce::int64 total) {
        auto item = DownloadItem::create (kind, juce::String::fromUTF8 (name), {});
        item.dir = juce::String::fromUTF8 ("欢乐");
        item.status = status;
        item.reason = juce::String::fromUTF8 (reason);
        item.received = received;
        item.total = total;
        return item;
    };
    {
        const juce::ScopedLock sl (list.getLock());
        list.getItems() = { make (1, "掌声", DownloadItem::downloading, "", 312 * 1024, 1024 * 1024),
                            make (2, "大厅混响", DownloadItem::failed, "插件签名不符,已拒绝: ZuvTestPlugin", -1, -1),
                            make (1, "欢呼声", DownloadItem::failed, "请先登录", -1, -1),
                            make (1, "口哨", DownloadItem::incomplete, "已取消", -1, -1),
                            make (1, "鞭炮声", DownloadItem::complete, "", -1, -1) };
    }
    list.rebuild();
    panel.resized();
    pumpMessages (200);
    ASSERT_EQ (list.getCells().size(), 5);
    EXPECT_EQ (list.getCells()[0]->getStatusLine(), "30%  312 KB");
    EXPECT_EQ (list.getCells()[2]->getStatusLine(), juce::String::fromUTF8 ("请先登录"));
    EXPECT_TRUE (list.getCells()[1]->getTooltip().contains (juce::String::fromUTF8 ("原因:插件签名不符")));
    screenshot ("downloads-cells", panel.getScreenBounds().withHeight (200));
}
