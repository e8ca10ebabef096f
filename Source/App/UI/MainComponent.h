#pragma once

#include "App/UI/LeftPanel.h"
#include "App/UI/RightPanel.h"

/** The main window's content, 820 × 700: the navigation strip on the left and
    the page area on the right. */
class MainComponent : public juce::Component,
                      public juce::MessageListener
{
public:
    MainComponent();
    ~MainComponent() override;

    void resized() override;
    void handleMessage (const juce::Message&) override;

    /** Message 31 from the main window: the account name for the account view. */
    void accountSignedIn (int flag, const juce::String& accountName);

    /** Message 35 from the main window: a download request for the downloads page. */
    void downloadRequested (int kind, const juce::String& first, const juce::String& second);

    const juce::String& getSignedInAccount() const noexcept { return signedInAccount; }
    LeftPanel& getLeftPanel() noexcept   { return leftPanel; }
    RightPanel& getRightPanel() noexcept { return rightPanel; }

private:
    RightPanel rightPanel { this };
    LeftPanel leftPanel { &rightPanel, this };
    juce::String signedInAccount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
