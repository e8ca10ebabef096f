#pragma once

#include "App/AssistantApplication.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWinLook.h"
#include "App/UI/MyToolTipLook.h"

/** The one main window. Its close button hides it (the tray brings it back;
    without a tray it asks whether to minimise or quit);
    it receives messages 31 and 35 from any thread through MainWindowListener,
    and its start-up thread announces the remembered sign-in. */
class AssistantApplication::MainWindow : public juce::DocumentWindow,
                                         public juce::MessageListener,
                                         private juce::Thread
{
public:
    /** The window title: the product's display title. */
    static juce::String displayTitle();

    /** A window started hidden (into the tray) is never put on the screen
        until the user brings it back. */
    explicit MainWindow (bool startVisible = true);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void handleMessage (const juce::Message&) override;
    void handleCommandMessage (int commandId) override;

    /** Un-minimises the window if needed and makes it visible (tray, second start). */
    void bringBack();

    /** With a system tray (true) the close button hides the window; without
        one it asks "最小化还是退出?" or does what the user chose to remember. */
    void setHideOnClose (bool shouldHide) noexcept { hideOnClose = shouldHide; }

    /** The close button's remembered choice without a tray: settings key
        "CloseWithoutTray", 0 ask (the default), 1 minimise, 2 quit. */
    enum CloseChoice { closeAsks = 0, closeMinimises = 1, closeQuits = 2 };
    static constexpr const char* closeChoiceKey = "CloseWithoutTray";
    static int getCloseChoice();
    static void setCloseChoice (int);

    /** The open close question, if any (tests answer it). */
    juce::AlertWindow* getCloseQuestion() const noexcept { return closeQuestion.getComponent(); }

    MainComponent* getMainComponent() const noexcept { return mainComponent; }

private:
    void run() override;
    void askCloseChoice();
    static void quitApplication();

    MainWinLook lookAndFeel;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    MyToolTipLook tooltipLook;
    juce::Image icon;
    MainComponent* mainComponent = nullptr;   // owned as the content component
    juce::Component::SafePointer<juce::Component> newsParent;   // made here, read by the start-up thread

    /** How long the start-up thread waits for the news page before it goes on. */
    static constexpr int newsWaitLimitMs = 15000;
    bool hideOnClose = true;
    struct RememberChoiceRow;
    std::unique_ptr<RememberChoiceRow> rememberCloseChoice;
    juce::Component::SafePointer<juce::AlertWindow> closeQuestion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
