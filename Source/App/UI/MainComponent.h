#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's content, 820 × 700: the navigation strip on the left and
    the pages on the right. */
class MainComponent : public juce::Component
{
public:
    MainComponent();

    void paint (juce::Graphics&) override;

    /** Message 31 from the main window: the account name for the account view. */
    void accountSignedIn (int flag, const juce::String& accountName);

    /** Message 35 from the main window: a download request for the downloads page. */
    void downloadRequested (int kind, const juce::String& first, const juce::String& second);

    const juce::String& getSignedInAccount() const noexcept { return signedInAccount; }

private:
    juce::String signedInAccount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
