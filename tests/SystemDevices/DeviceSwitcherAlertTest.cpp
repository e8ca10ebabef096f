// The switcher's message boxes as a user meets them: posted from the engine
// worker, shown as a "提示" alert on the message thread.

#include "SystemDevices/DeviceSwitcher.h"
#include "App/UI/ZuvLookAndFeel.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <thread>

TEST (DeviceSwitcherAlert, AMessageFromTheWorkerIsShownOnTheMessageThread)
{
    ZuvLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    DeviceSwitcher switcher;
    const auto text = DeviceSwitcher::messageText (DeviceSwitcher::Box::engineOpenFailed, "----");

    std::thread worker ([&] { switcher.showMessage (DeviceSwitcher::Box::engineOpenFailed, text); });
    worker.join();

    auto* modal = juce::ModalComponentManager::getInstance();
    EXPECT_EQ (modal->getNumModalComponents(), 0);   // nothing is built on the worker
    ASSERT_TRUE (runMessageLoopUntil ([modal] { return modal->getNumModalComponents() == 1; }));

    auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), juce::String::fromUTF8 ("提示"));
    pumpMessages (200);

    // A picture for people to look at: the Chinese text must be readable, not boxes.
    const auto picture = alert->createComponentSnapshot (alert->getLocalBounds());
    juce::File png (juce::String (ZUV_BINARY_DIR) + "/tests/SystemDevices/switcher-alert.png");
    png.deleteFile();
    juce::FileOutputStream out (png);
    juce::PNGImageFormat().writeImageToStream (picture, out);

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([modal] { return modal->getNumModalComponents() == 0; }));
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
