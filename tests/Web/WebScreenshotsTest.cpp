// The web pages inside the program, as a user sees them: the news page in the
// main window, the sign-in dialog and a store dialog. Screenshots go to
// build/screenshots/ for review; each must show a rendered page (not a blank
// area), at the place and size its owner gives it.

#include "WebTestSupport.h"
#include "App/ArtWork.h"
#include "App/MessageCodes.h"
#include "App/ProgramFolder.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWinLook.h"
#include "support/ModalDialogs.h"
#include "support/ProgramProcess.h"
#include "Web/UI/MyLoginDlg.h"
#include "Web/UI/NewsPanel.h"
#include "Web/UI/StoreDlg.h"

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

class WebScreenshots : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        if (IsSkipped())
            return;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        ArtWork::installMissing (getProgramFile ("images"));
    }

    void TearDown() override
    {
        WebTest::TearDown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Waits until the dialog shows its browser with a loaded page. */
    BrowserWindow* waitForPage (BrowserDialog& dialog)
    {
        if (! runMessageLoopUntil ([&] { return dialog.getShownBrowser() != nullptr; }, 20000))
            return nullptr;
        auto* browser = dynamic_cast<BrowserWindow*> (dialog.getShownBrowser());
        return browser != nullptr && evaluatesTo (*browser, "document.readyState + location.protocol", "completehttp:") ? browser : nullptr;
    }

    MainWinLook look;
};

TEST_F (WebScreenshots, NewsPageInTheMainWindow)
{
    // The main window's content, with the news browser made the way the start-up thread makes it.
    auto main = std::make_unique<MainComponent>();
    juce::DocumentWindow mainWindow ("Zuvtone", juce::Colours::white, juce::DocumentWindow::allButtons);
    mainWindow.setUsingNativeTitleBar (true);
    mainWindow.setContentNonOwned (main.get(), true);
    mainWindow.setTopLeftPosition (40, 40);
    mainWindow.setVisible (true);

    createBrowserWindow (main.get(), { 100, 0, 800, 800 }, NewsPanel::browserName, newsAddress());
    ASSERT_TRUE (runMessageLoopUntil ([] { return newsHasDocument(); }, 20000));
    auto* browser = findBrowserWindow (NewsPanel::browserName);
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isVisible());   // created hidden

    // The news page shows it over its area: 3 pixels narrower, 45 lower than the panel.
    auto& newsPanel = main->getRightPanel().getNewsPanel();
    post (&main->getRightPanel(), msgShowNewsPage);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return newsPanel.isVisible() && browser->isVisible(); }));
    EXPECT_EQ (browser->getBounds(), main->getLocalArea (&newsPanel, juce::Rectangle<int> (0, 40, newsPanel.getWidth() - 3,
                                                                                           newsPanel.getHeight() - 45)));
    ASSERT_TRUE (evaluatesTo (*browser, "document.readyState", "complete"));

    const auto shot = screenshot ("web-news", main->getScreenBounds());
    const auto pageShot = screenshot ("web-news-page", browser->getScreenBounds());
    EXPECT_GT (inkShare (pageShot), 0.01) << "the news page looks blank";
    EXPECT_GT (colourCount (pageShot), 4);
    EXPECT_TRUE (shot.existsAsFile());

    // Another page hides it; resizing while it shows keeps it fitted.
    post (&main->getRightPanel(), msgShowCheerBoard);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! browser->isVisible(); }));
    post (&main->getRightPanel(), msgShowNewsPage);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return browser->isVisible(); }));
    mainWindow.setSize (1000, 760);
    pumpMessages (100);
    EXPECT_EQ (browser->getWidth(), newsPanel.getWidth() - 3);
    EXPECT_EQ (browser->getHeight(), newsPanel.getHeight() - 45);

    mainWindow.clearContentComponent();
    main = nullptr;
}

TEST_F (WebScreenshots, LoginDialog)
{
    MyLoginDlg dialog;
    dialog.centreAroundComponent (window.get(), 330, 440);
    dialog.setVisible (true);
    auto* browser = waitForPage (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 0, 330, 440));
    EXPECT_EQ (evaluate (*browser, "location.pathname"), "/win-login");

    const auto shot = screenshot ("web-login-dialog", dialog.getScreenBounds().expanded (0, 30).withBottom (dialog.getScreenBounds().getBottom()));
    EXPECT_GT (inkShare (screenshot ("web-login-page", browser->getScreenBounds())), 0.01) << "the sign-in page looks blank";
    EXPECT_TRUE (shot.existsAsFile());
}

TEST_F (WebScreenshots, StoreDialogs)
{
    for (auto kind : { StoreDlg::Kind::sounds, StoreDlg::Kind::effects })
    {
        StoreDlg dialog (kind);
        dialog.centreAroundComponent (window.get(), dialog.getWidth(), dialog.getHeight());
        dialog.setVisible (true);
        auto* browser = waitForPage (dialog);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getName(), StoreDlg::browserNameFor (kind));
        EXPECT_EQ (BrowserHost::clientForWindowName (browser->getName()), BrowserHost::Client::login);

        const auto name = kind == StoreDlg::Kind::sounds ? "web-store-sounds" : "web-store-effects";
        const auto shot = screenshot (name, browser->getScreenBounds());
        EXPECT_GT (inkShare (shot), 0.01) << name << " looks blank";
        EXPECT_GT (colourCount (shot), 4) << name;
    }
}
