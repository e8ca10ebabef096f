#include "App/UI/MainWindow.h"
#include "App/Translation.h"
#include "App/AppSettings.h"
#include "App/AppTexts.h"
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

/** The close question's "remember" tick box, in line with the message text
    (right of the alert's icon column). */
struct AssistantApplication::MainWindow::RememberChoiceRow : public juce::Component
{
    RememberChoiceRow()
    {
        toggle.setButtonText (tr8 ("记住我的选择(可在设置页更改)"));
        addAndMakeVisible (toggle);
        setSize (340, 24);
    }

    void resized() override { toggle.setBounds (getLocalBounds().withTrimmedLeft (80)); }

    juce::ToggleButton toggle;
};

juce::String AssistantApplication::MainWindow::displayTitle()
{
    return juce::String::fromUTF8 ("Zuvtone 直播音效声卡助手 v1.0.0");
}

AssistantApplication::MainWindow::MainWindow (bool startVisible)
    // Put on the screen only once it is set up: a native title bar and a
    // resizable frame each make JUCE create the native window again, and
    // the first one would flash up at its initial size.
    : juce::DocumentWindow ({}, juce::Colours::white, juce::DocumentWindow::allButtons, false),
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
    addToDesktop();
    setVisible (startVisible);

    MainWindowListener::set (this);
    startThread();
}

AssistantApplication::MainWindow::~MainWindow()
{
    // No worker may post to this window from now on.
    MainWindowListener::clear (this);
    delete closeQuestion.getComponent();   // before the toggle it shows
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
    {
        setVisible (false);
        return;
    }

    // No system tray: a hidden window could not come back, and the tray's "退出"
    // does not exist. The user chooses, once or for good.
    switch (getCloseChoice())
    {
        case closeMinimises: setMinimised (true); break;
        case closeQuits:     quitApplication(); break;
        default:             askCloseChoice(); break;
    }
}

int AssistantApplication::MainWindow::getCloseChoice()
{
    const auto choice = AppSettings::readInt (closeChoiceKey, closeAsks);
    return choice == closeMinimises || choice == closeQuits ? choice : closeAsks;
}

void AssistantApplication::MainWindow::setCloseChoice (int choice)
{
    AppSettings::write (closeChoiceKey, juce::String (choice == closeMinimises || choice == closeQuits ? choice : closeAsks));
}

void AssistantApplication::MainWindow::quitApplication()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void AssistantApplication::MainWindow::askCloseChoice()
{
    if (closeQuestion != nullptr)
    {
        closeQuestion->toFront (true);
        return;
    }

    rememberCloseChoice = std::make_unique<RememberChoiceRow>();

    auto* question = new juce::AlertWindow (AppTexts::get (23), tr8 ("最小化还是退出?"),
                                            juce::MessageBoxIconType::QuestionIcon, this);
    question->addCustomComponent (rememberCloseChoice.get());
    question->addButton (tr8 ("最小化"), closeMinimises, juce::KeyPress (juce::KeyPress::returnKey));
    question->addButton (tr8 ("退出"), closeQuits);
    question->addButton (tr8 ("取消"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    closeQuestion = question;

    juce::Component::SafePointer<MainWindow> self (this);
    question->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result) {
                                   if (self == nullptr || result == 0)
                                       return;
                                   if (self->rememberCloseChoice != nullptr && self->rememberCloseChoice->toggle.getToggleState())
                                       setCloseChoice (result);
                                   if (result == closeMinimises)
                                       self->setMinimised (true);
                                   else
                                       quitApplication();
                               }), true);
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
