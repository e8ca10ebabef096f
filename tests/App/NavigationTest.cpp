// The main component's navigation and relays with real components under Xvfb.

#include "App/ArtWork.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWinLook.h"
#include "SystemDevices/DeviceSwitcher.h"
#include "support/MessageLoop.h"
#include "support/PrivateSessionBus.h"
#include "support/ProgramProcess.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

namespace
{
    // The body of the destructor runs before the members go, so the component is gone and its
    // leftover messages are pumped while the temporary folder still exists. Declaring home before
    // main keeps the same order should the explicit reset ever be dropped.
    struct NavigationFixture : ::testing::Test
    {
        NavigationFixture()
        {
            // The images have to be in the folder before the component is built. The image cache
            // belongs to the whole process, so entries that nothing else references are dropped
            // here instead of being carried over from an earlier test.
            ArtWork::installMissing (getProgramFile ("images"));
            juce::ImageCache::releaseUnusedImages();
            main = std::make_unique<MainComponent>();
            main->setBounds (0, 0, 820, 700);
            main->addToDesktop (0);
            main->setVisible (true);
        }

        ~NavigationFixture() override
        {
            main = nullptr;
            pumpMessages (20);
        }

        // Looks at each child's own visible flag, which does not depend on the window being on
        // screen. With no visible page it returns null; with two it records a failure, carries on
        // and returns the later one.
        juce::Component* visiblePage()
        {
            juce::Component* shown = nullptr;
            for (auto* child : main->getRightPanel().getChildren())
                if (child->isVisible())
                {
                    EXPECT_EQ (shown, nullptr) << "more than one page visible";
                    shown = child;
                }
            return shown;
        }

        TempProgramFolder home;
        std::unique_ptr<MainComponent> main;
    };

    // The table is indexed by the item's enum value, so its order has to follow the enum.
    // Comparing juce::Image objects tests whether they share the same pixel data, not whether the
    // pixels look alike; this works because the cache hands out the shared image for a file.
    // Without the isValid check, a missing file and a button without an image would compare as
    // equal.
    bool showsColouredImage (juce::ImageButton& button, LeftPanel::Item item)
    {
        static const char* const coloured[] = { "yunjijia.png", "hecaisheng.png", "jiaocheng.png", "xiazaixiang.png",
                                                "record-studio-left-icon.png", "setting-icon.png" };
        const auto image = juce::ImageCache::getFromFile (getProgramFile (juce::String ("images/") + coloured[item]));
        return image.isValid() && button.getNormalImage() == image && button.getOverImage() == image;
    }
}

TEST_F (NavigationFixture, StartsOnTheEnginePageWithItsButtonActive)
{
    EXPECT_EQ (visiblePage(), &main->getRightPanel().getVSTHostPanel());
    EXPECT_EQ (main->getLeftPanel().getActiveItem(), LeftPanel::effectRack);
    // A 30 pixel button at x 15 sits in the middle of the 60 pixel strip: 15 + 30 + 15.
    EXPECT_EQ (main->getLeftPanel().getWidth(), 60);
    EXPECT_EQ (main->getLeftPanel().getButton (LeftPanel::effectRack).getBounds(), juce::Rectangle<int> (15, 100, 30, 30));
    EXPECT_EQ (main->getLeftPanel().getButton (LeftPanel::settings).getBounds(), juce::Rectangle<int> (15, 400, 30, 30));
    EXPECT_EQ (main->getLeftPanel().getButton (LeftPanel::recordStudio).getY(), 220);
}

TEST_F (NavigationFixture, EachButtonShowsItsPageAndBecomesTheOnlyActiveOne)
{
    auto& right = main->getRightPanel();
    // The starting page comes last, because it is visible from the beginning and a first click on
    // it would prove nothing.
    const std::pair<LeftPanel::Item, juce::Component*> table[] = {
        { LeftPanel::cheerSounds,  &right.getAssistSoundPanel() },
        { LeftPanel::news,         &right.getNewsPanel() },
        { LeftPanel::downloads,    &right.getDownloadPanel() },
        { LeftPanel::recordStudio, &right.getRecordStudioPanel() },
        { LeftPanel::settings,     &right.getSettingPanel() },
        { LeftPanel::settings,     &right.getSettingPanel() },   // clicking the active one again
        { LeftPanel::effectRack,   &right.getVSTHostPanel() },
    };

    for (auto [item, page] : table)
    {
        // triggerClick only queues the click, so the page changes once the message loop runs. The
        // ASSERT ends the test at the first page that does not appear, since the later rows build
        // on this one.
        main->getLeftPanel().getButton (item).triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return page->isVisible(); })) << item;
        EXPECT_EQ (visiblePage(), page);

        // Goes through all the buttons, not just the clicked one: the previous button must have
        // lost its coloured image as well, or two would look active.
        for (int other = 0; other < LeftPanel::numItems; ++other)
            EXPECT_EQ (showsColouredImage (main->getLeftPanel().getButton ((LeftPanel::Item) other), (LeftPanel::Item) other),
                       other == item) << "button " << other << " after clicking " << item;
    }
}

TEST_F (NavigationFixture, NavigationMessagesFromElsewhereSwitchPagesButNotButtons)
{
    // Posting straight to the right panel bypasses the left strip. The page changes, but the
    // strip's active item is still the effect rack, so the two can differ after such a message.
    post (&main->getRightPanel(), msgShowDownloads);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return main->getRightPanel().getDownloadPanel().isVisible(); }));
    EXPECT_EQ (main->getLeftPanel().getActiveItem(), LeftPanel::effectRack);
}

TEST_F (NavigationFixture, ResizingKeepsTheStripAndTheSettingsContentFollowsTheViewport)
{
    // The strip keeps its 60 pixels and the right panel takes the rest: 1100 - 60 = 1040 wide, at
    // the full height of 760.
    main->setSize (1100, 760);
    EXPECT_EQ (main->getLeftPanel().getBounds(), juce::Rectangle<int> (0, 0, 60, 760));
    EXPECT_EQ (main->getRightPanel().getBounds(), juce::Rectangle<int> (60, 0, 1040, 760));
    EXPECT_EQ (main->getRightPanel().getNewsPanel().getBounds(), juce::Rectangle<int> (0, 0, 1040, 760));

    auto& settings = main->getRightPanel().getSettingPanel();
    // The content stays 10 pixels narrower than the viewport. With the viewport at 1040 that gives
    // the 1030 expected for the engine settings below, which run from y 100 to 1090.
    EXPECT_EQ (settings.getContent().getWidth(), settings.getViewport().getWidth() - 10);
    EXPECT_EQ (settings.getContent().getHeight(), settings.getContent().getDesktopGroup().getBottom() + 10);
    EXPECT_EQ (settings.getContent().getVSTSettingPanel().getBounds(), juce::Rectangle<int> (0, 100, 1030, 990));   // with its plug-in group
}

TEST_F (NavigationFixture, NoticeBubbleShowsEvenWhenTheDownloadsPageIsHidden)
{
    post (main.get(), msgShowNotice, 0, juce::String::fromUTF8 ("下载完成:音效包"));
    auto& bubble = main->getLeftPanel().getNoticeBubble();
    // This wait has to be an ASSERT: a bubble that never appeared would also satisfy the later
    // wait for it to be hidden.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bubble.isVisible(); }, 2000));
    EXPECT_FALSE (main->getRightPanel().getDownloadPanel().isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! bubble.isVisible(); }, 4000)) << "bubble did not go away";
}

namespace
{
    // Stands in for the panel's owner and keeps type and value of what arrives, in order of
    // arrival, so that a whole sequence can be compared at once. Messages for which
    // MyMessage::from gives null are left out.
    struct CodeRecorder : juce::MessageListener
    {
        void handleMessage (const juce::Message& m) override
        {
            if (auto* my = MyMessage::from (m))
                received.push_back ({ my->getType(), my->getValue() });
        }
        std::vector<std::pair<int, int>> received;
    };
}

TEST (SettingRelay, PassesSettingMessagesUpAndDropsOthers)
{
    // The panel gets a pointer to the owner and a reference to the switcher, so both are declared
    // before it and destroyed after it.
    TempProgramFolder home;
    CodeRecorder owner;
    DeviceSwitcher switcher;
    SettingPanel panel (&owner, nullptr, switcher);
    // Messages posted during construction are delivered only when the loop runs. They have to be
    // pumped out before the clear, or they would land among the relayed ones.
    pumpMessages (50);
    owner.received.clear();   // what the panels announce about themselves when built

    // Thirteen codes go in and nine should come out; 3, 8, 36 and 43 are to be dropped. All but 28
    // carry a 7, so a relay that resets the value shows up as a 0.
    for (int code : { 25, 26, 27, 28, 40, 41, 42, 49, 50, 3, 8, 36, 43 })
        post (&panel.getContent(), code, code == 28 ? 0 : 7);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return owner.received.size() >= 9; }));
    // Reaching nine does not prove that nothing else is coming. The extra pumping gives a message
    // that should have been dropped the time to arrive and spoil the comparison.
    pumpMessages (50);

    // Codes 27, 41 and 42 are sent with 7 and arrive with 0: the relay passes the code on without
    // its value. 28 is sent with 0 already. The order of arrival is compared too.
    const std::vector<std::pair<int, int>> expected = {
        { 25, 7 }, { 26, 7 }, { 27, 0 }, { 28, 0 }, { 40, 7 }, { 41, 0 }, { 42, 0 }, { 49, 7 }, { 50, 7 },
    };
    EXPECT_EQ (owner.received, expected);
}

TEST_F (NavigationFixture, RightPanelRelaysEngineAndSettingsMessagesToTheirPages)
{
    auto& right = main->getRightPanel();
    auto& settings = right.getSettingPanel().getContent().getVSTSettingPanel();

    post (&right, msgEnableRestoreButton, 0);
    post (&right, msgEnableBufferChoices, 0);
    post (&right, msgMicBoost, 6);
    post (&right, msgMicChannelCopy, 2);
    // Waits for the effect of the message posted last, so that the three before it have had their
    // turn when the checks below run.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return right.getASIOManager().getMicChannelCopy() == 2; }));

    EXPECT_FALSE (settings.getRestoreButton().isEnabled());
    EXPECT_FALSE (settings.getBufferBox().isEnabled());
    // The message about buffer choices governs the sample rate box too; no message of its own is
    // posted for it.
    EXPECT_FALSE (settings.getSampleRateBox().isEnabled());
    // Both engines are checked, because the right panel has to hand the microphone values to each
    // of them, whichever one is in use.
    EXPECT_EQ (right.getAudioManager().getMicBoost(), 6);
    EXPECT_EQ (right.getASIOManager().getMicBoost(), 6);
    EXPECT_EQ (right.getAudioManager().getMicChannelCopy(), 2);

    post (&right, msgEnableRestoreButton, 1);
    post (&right, msgEnableBufferChoices, 1);
    post (&right, msgRefreshEngineStatus);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return settings.getBufferBox().isEnabled(); }));
    EXPECT_TRUE (settings.getRestoreButton().isEnabled());
    EXPECT_EQ (settings.getStatusTexts(), juce::StringArray ({ "----", "----", "----", "----", "----" }));

    // A boost from the settings page travels up through the page and the right panel to both engines.
    post (&right.getSettingPanel().getContent(), msgMicBoost, 9);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return right.getAudioManager().getMicBoost() == 9; }));
    EXPECT_EQ (right.getASIOManager().getMicBoost(), 9);
}

namespace
{
    /** Children lying outside their parent (partly or wholly), below a component. */
    void findChildrenOutside (juce::Component& parent, juce::StringArray& found)
    {
        for (auto* child : parent.getChildren())
        {
            // Skips the hidden child together with everything below it, as its bounds may never
            // have been laid out.
            if (! child->isVisible())
                continue;
            // A child's bounds are relative to its parent, so they compare directly with the
            // parent's local bounds, which start at (0, 0). In a parent 100 wide, a child at x 90
            // with a width of 20 ends at 110 and is reported.
            if (! parent.getLocalBounds().contains (child->getBounds()))
                found.add (child->getName() + " " + juce::String (typeid (*child).name()) + " " + child->getBounds().toString()
                           + " in " + parent.getLocalBounds().toString());
            // Each level is measured against its direct parent only, so a grandchild is not
            // compared with the component the search began with.
            findChildrenOutside (*child, found);
        }
    }

    /** Whether a label's text fits its area with its font (no squeezing, no cut lines). */
    bool textFits (const juce::Label& label)
    {
        // The label's border is not available to the text, so it is taken off before measuring.
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        juce::AttributedString text (label.getText());
        text.setFont (label.getFont());
        juce::TextLayout layout;
        // Lays the text out at the area's width, so text that is too long wraps and shows up as
        // extra height. Two lines of 14 pixels make 28 and fail in an area 20 high. The half pixel
        // of tolerance below absorbs fractions in the font measurements.
        layout.createLayout (text, (float) area.getWidth());
        return layout.getHeight() <= (float) area.getHeight() + 0.5f && layout.getWidth() <= (float) area.getWidth() + 0.5f;
    }
}

TEST_F (NavigationFixture, SettingsPageKeepsEveryControlInsideItsFrameAtTheWindowsSizeAndMaximised)
{
    post (&main->getRightPanel(), msgShowSettings);
    auto& page = main->getRightPanel().getSettingPanel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return page.isVisible(); }));
    auto& content = page.getContent();

    for (auto size : { juce::Point<int> (820, 700), juce::Point<int> (1280, 1000) })
    {
        // Adds the size to each failure message, as the same checks run for both sizes.
        SCOPED_TRACE (size.toString());
        main->setSize (size.x, size.y);

        juce::StringArray outside;
        findChildrenOutside (content, outside);
        EXPECT_TRUE (outside.isEmpty()) << outside.joinIntoString ("\n");

        // The frames: one width, 10 pixels apart, each holding the controls drawn over it.
        juce::Array<juce::Rectangle<int>> frames;
        juce::Array<juce::Component*> controls;
        for (auto* panel : content.getChildren())
        {
            // Sorts a visible component into frames or controls. Frames are kept as rectangles in
            // the content's coordinates, because they come from different panels and their own
            // bounds could not be compared.
            auto collect = [&] (juce::Component* c) {
                if (! c->isVisible())
                    return;
                const auto bounds = content.getLocalArea (c->getParentComponent(), c->getBounds());
                if (dynamic_cast<juce::GroupComponent*> (c) != nullptr)
                    frames.add (bounds);
                else
                    controls.add (c);
            };
            // A child without children is taken as it is. So is a combo box, which holds an inner
            // label and would otherwise be opened up as if it were a panel. Anything else counts
            // as a panel, and its direct children are collected.
            if (panel->getNumChildComponents() == 0 || dynamic_cast<juce::ComboBox*> (panel) != nullptr)
                collect (panel);
            else
                for (auto* c : panel->getChildren())
                    collect (c);
        }
        // Has to be an ASSERT, since the checks below index into the frames.
        ASSERT_EQ (frames.size(), 10);   // with the engine panel's plug-in group
        // The frames were collected panel by panel; sorting by top edge makes neighbours in the
        // array neighbours on the page.
        std::sort (frames.begin(), frames.end(), [] (auto& a, auto& b) { return a.getY() < b.getY(); });
        for (int i = 1; i < frames.size(); ++i)
        {
            EXPECT_EQ (frames[i].getWidth(), frames[0].getWidth()) << frames[i].toString();
            EXPECT_EQ (frames[i].getX(), frames[0].getX()) << frames[i].toString();
        }
        for (int i = 2; i < frames.size(); ++i)   // the first two are in different panels: 10 apart as well
            EXPECT_EQ (frames[i].getY() - frames[i - 1].getBottom(), 10) << frames[i].toString();
        EXPECT_EQ (frames[1].getY() - frames[0].getBottom(), 10);

        for (auto* c : controls)
        {
            const auto bounds = content.getLocalArea (c->getParentComponent(), c->getBounds());
            bool inFrame = false;
            // One frame must hold the whole control with a pixel to spare on each side. A frame at
            // x 10 with a width of 200 accepts controls from x 11 to 209; a control straddling two
            // frames fits neither.
            for (auto& f : frames)
                inFrame = inFrame || f.reduced (1).contains (bounds);
            EXPECT_TRUE (inFrame) << juce::String (typeid (*c).name()) << " " << bounds.toString();

            if (auto* label = dynamic_cast<juce::Label*> (c))
                EXPECT_TRUE (textFits (*label)) << label->getText() << " in " << label->getBounds().toString();
        }
    }

    // For review: the page at the window's size.
    main->setSize (820, 700);
    // Gives the window time to lay out and paint at the new size before the screen is captured.
    pumpMessages (300);
    const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    const auto area = page.getScreenBounds();
    // The crop takes width x height + x + y in screen coordinates, so an area of 760 by 700 at
    // (60, 0) becomes 760x700+60+0. The command's result is not checked: a failed capture does not
    // fail the test.
    runCommand ({ "import", "-window", "root", "-crop",
                  juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                  folder.getChildFile ("settings-page.png").getFullPathName() });
}

// A Wayland session without the portal's shortcuts: the settings page says why
// hotkeys only half work, inside the desktop frame, readable in full.
TEST (SettingsPageDesktop, SaysThatGlobalHotkeysNeedThePortalOnWaylandWithoutIt)
{
    TempProgramFolder home;
    ArtWork::installMissing (getProgramFile ("images"));
    PrivateSessionBus bus;   // no portal on it
    ASSERT_TRUE (bus.isUp());
    MainWinLook look;   // the program's look and its Chinese font
    // Set before the component is built, so that it is measured and drawn with this font. The
    // default is only a pointer to a local object and has to be reset before that object goes.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // The variable is set only while the component is being built, so the session type has to be
    // picked up during construction.
    setenv ("WAYLAND_DISPLAY", "wayland-zuv-test", 1);
    auto main = std::make_unique<MainComponent>();
    unsetenv ("WAYLAND_DISPLAY");
    main->setBounds (0, 0, 820, 700);
    main->addToDesktop (0);
    main->setVisible (true);

    post (&main->getRightPanel(), msgShowSettings);
    auto& page = main->getRightPanel().getSettingPanel();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return page.isVisible(); }));
    auto& note = page.getContent().getHotkeyNote();
    EXPECT_TRUE (note.isVisible());
    EXPECT_TRUE (note.getText().contains ("GlobalShortcuts")) << note.getText();
    EXPECT_TRUE (textFits (note)) << note.getText();

    // The content's full height lies beyond the last valid position; the viewport limits it, which
    // leaves the page scrolled to its end.
    page.getViewport().setViewPosition (0, page.getContent().getHeight());
    pumpMessages (300);
    const auto area = page.getScreenBounds();
    const auto folder = juce::File (ZUV_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    runCommand ({ "import", "-window", "root", "-crop",
                  juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                  folder.getChildFile ("settings-page-wayland.png").getFullPathName() });
    // The component goes first, then its pending messages, then the default look: no component may
    // still be using the look when it is destroyed.
    main = nullptr;
    pumpMessages (20);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
