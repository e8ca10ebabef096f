#include "App/UI/MainWindow.h"
#include "App/MainWindowListener.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/ProgramFolder.h"
#include "App/SoundCache.h"
#include "Platform/WindowState.h"
#include "App/ServiceConfig.h"
#include "Web/BrowserHost.h"
#include "Web/UI/BrowserWindow.h"
#include "Web/UI/NewsPanel.h"

juce::String AssistantApplication::MainWindow::displayTitle()
{
    return juce::String::fromUTF8 ("Zuvtone 直播音效声卡助手 v1.0.0");
}

AssistantApplication::MainWindow::MainWindow()
    : juce::DocumentWindow ({}, juce::Colours::white, juce::DocumentWindow::allButtons, true),
      juce::Thread ("main window start-up")
{
    setUsingNativeTitleBar (true);

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setLookAndFeel (&lookAndFeel);
    tooltipWindow.setOpaque (false);
    tooltipWindow.setLookAndFeel (&tooltipLook);

    setName (displayTitle());
    setTitleBarHeight (0);

    icon = juce::ImageCache::getFromFile (juce::File (getProgramFolder() + "/images/win-icon.png"));
    if (icon.isValid())
        setIcon (icon);

    mainComponent = new MainComponent();
    setContentOwned (mainComponent, true);
    newsParent = mainComponent;

    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    MainWindowListener::set (this);
    startThread();
}

AssistantApplication::MainWindow::~MainWindow()
{
    // No worker may post to this window from now on.
    MainWindowListener::clear (this);
    stopThread (3000);

    setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
    clearContentComponent();   // the pages release the engine and the devices here
    mainComponent = nullptr;
    icon = {};

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void AssistantApplication::MainWindow::closeButtonPressed()
{
    if (hideOnClose)
        setVisible (false);
    else
        setMinimised (true);
}

void AssistantApplication::MainWindow::bringBack()
{
    if (isMinimised())
        setMinimised (false);
    if (! isVisible())
        setVisible (true);
    toFront (true);
}

void AssistantApplication::MainWindow::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr || mainComponent == nullptr)
        return;

    switch (m->getType())
    {
        case msgSignedIn:
            mainComponent->accountSignedIn (m->getValue(), m->getText());
            break;

        case msgDownloadRequest:
            if (m->getValue() == 1 || m->getValue() == 2)
                mainComponent->downloadRequested (m->getValue(), m->getText(), m->getText2());
            break;

        default:
            break;
    }
}

void AssistantApplication::MainWindow::handleCommandMessage (int commandId)
{
    if (commandId != commandToggleMaximise)
        return;

    if (auto* peer = getPeer(); peer != nullptr && isUsingNativeTitleBar())
        setWindowMaximised (peer, ! isWindowMaximised (peer));
    else
        maximiseButtonPressed();
}

void AssistantApplication::MainWindow::run()
{
    // The news browser lives in the client area (the content component covers it).
    createBrowserWindow (newsParent, { 100, 0, 800, 800 }, NewsPanel::browserName, newsAddress());

    // Wait for the news page, but never for ever: a service that does not
    // answer, or a browser that cannot run, must not hold the start back.
    const auto giveUp = juce::Time::getMillisecondCounter() + (juce::uint32) newsWaitLimitMs;
    while (! newsHasDocument() && browserHostUsable() && ! threadShouldExit()
           && juce::Time::getMillisecondCounter() < giveUp)
        wait (30);

    if (! threadShouldExit())
        SoundCache::readAndAnnounce();
}
