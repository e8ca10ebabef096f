// The look of the program's dialogs and message boxes: framed, opaque, the
// alert icon whole inside its box, and JUCE's own texts in Chinese.

#include "App/UI/AppAlerts.h"
#include "App/UI/MainWinLook.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Tells the frame from the nearly white inside: 1.0 is white, and anything below 0.8 counts as
    // frame.
    bool isFrame (juce::Colour c) { return c.getBrightness() < 0.8f; }
}

TEST (DialogLook, WindowsWithTheToolkitsTitleBarHaveAVisibleFrame)
{
    MainWinLook look;
    juce::DocumentWindow dialog ("x", juce::Colours::white, juce::DocumentWindow::closeButton);
    dialog.setLookAndFeel (&look);
    // With the native title bar the window manager would draw the frame, and a snapshot of the
    // component would not contain it.
    dialog.setUsingNativeTitleBar (false);
    dialog.setSize (200, 120);
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    // The middle of each edge: in a window of 200 by 120 the last column is 199 and the last row
    // 119.
    for (const auto& at : { juce::Point<int> (0, 60), juce::Point<int> (199, 60), juce::Point<int> (100, 119), juce::Point<int> (100, 0) })
        EXPECT_TRUE (isFrame (image.getPixelAt (at.x, at.y))) << at.toString();
    EXPECT_FALSE (isFrame (image.getPixelAt (100, 60)));
    dialog.setLookAndFeel (nullptr);
}

TEST (DialogLook, MessageBoxesAreOpaqueWithTheirIconWholeAndChineseButtons)
{
    MainWinLook look;
    const struct { juce::MessageBoxIconType icon; int buttons; const char* first; const char* second; } cases[] = {
        { juce::MessageBoxIconType::InfoIcon,     1, "OK", "" },
        { juce::MessageBoxIconType::WarningIcon,  2, "OK", "Cancel" },
        { juce::MessageBoxIconType::QuestionIcon, 2, "Yes", "No" },
    };
    for (const auto& c : cases)
    {
        // Called on the look directly, so the test owns the box and no modal loop runs.
        std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow (utf8 ("提示"), utf8 ("还没有创建类别"), c.first, c.second, {},
                                                                          c.icon, c.buttons, nullptr));
        alert->setLookAndFeel (&look);
        EXPECT_TRUE (alert->isOpaque());
        int chinese = 0;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_NE (button->getButtonText(), c.first);
                // With one button the second text is empty, so this then says that the button has
                // a label at all.
                EXPECT_NE (button->getButtonText(), c.second);
                ++chinese;
            }
        EXPECT_EQ (chinese, c.buttons);

        // Nothing but the frame in the first two rows: an icon there was cut off.
        const auto image = alert->createComponentSnapshot (alert->getLocalBounds());
        // Reads row 1, just inside the frame, and leaves out two columns at each side where the
        // vertical frame runs.
        for (int x = 2; x < image.getWidth() - 2; ++x)
            ASSERT_GT (image.getPixelAt (x, 1).getBrightness(), 0.97f) << "x " << x;
        EXPECT_TRUE (isFrame (image.getPixelAt (0, image.getHeight() / 2)));
        alert->setLookAndFeel (nullptr);
    }
}

TEST (DialogLook, JucesOwnTextsAreChinese)
{
    AppAlerts::installToolkitTexts();
    EXPECT_EQ (TRANS ("OK"), utf8 ("确定"));
    EXPECT_EQ (TRANS ("Cancel"), utf8 ("取消"));
    // Made after the texts are installed, because a combo box translates its default text when it
    // is constructed.
    juce::ComboBox empty;
    EXPECT_EQ (empty.getTextWhenNoChoicesAvailable(), utf8 ("(没有可选的项)"));
    // The mappings hold for the whole process; removing them gives later tests JUCE's own texts
    // again.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
