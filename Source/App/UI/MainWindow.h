#pragma once

#include "App/AssistantApplication.h"
#include "App/UI/MainComponent.h"
#include "App/UI/MainWinLook.h"
#include "App/UI/MyToolTipLook.h"

/** The one main window. Its close button hides it (the tray brings it back);
    it receives messages 31 and 35 from any thread through MainWindowListener,
    and its start-up thread announces the remembered sign-in. */
class AssistantApplication::MainWindow : public juce::DocumentWindow,
                                         public juce::MessageListener,
                                         private juce::Thread
{
public:
    /** The window title: the product's display title. */
    static juce::String displayTitle();

    MainWindow();
    ~MainWindow() override;

    void closeButtonPressed() override;
    void handleMessage (const juce::Message&) override;
    void handleCommandMessage (int commandId) override;

    /** Un-minimises the window if needed and makes it visible (tray, second start). */
    void bringBack();

    /** What the close button does when no system tray is running: minimise instead of hide. */
    void setHideOnClose (bool shouldHide) noexcept { hideOnClose = shouldHide; }

    MainComponent* getMainComponent() const noexcept { return mainComponent; }

private:
    void run() override;

    MainWinLook lookAndFeel;
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    MyToolTipLook tooltipLook;
    juce::Image icon;
    MainComponent* mainComponent = nullptr;   // owned as the content component
    juce::Component::SafePointer<juce::Component> newsParent;   // made here, read by the start-up thread

    /** How long the start-up thread waits for the news page before it goes on. */
    static constexpr int newsWaitLimitMs = 15000;
    bool hideOnClose = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
