#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The user's picture at the top of the navigation strip. Shows the default
    picture until the account pages take it over after sign-in. */
class Portrait : public juce::Component,
                 public juce::Button::Listener
{
public:
    explicit Portrait (juce::MessageListener* mainComponentListener);
    ~Portrait() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** Message 31: the signed-in account. */
    void startUserInfo (const juce::String& accountId);
    const juce::String& getAccountId() const noexcept { return accountId; }

private:
    juce::ImageButton picture;
    juce::Image defaultPicture;
    juce::MessageListener* mainComponentListener;
    juce::String accountId;
};
