#include "App/UI/SettingContent.h"
#include "App/UI/SettingRelay.h"

SettingContent::SettingContent (juce::MessageListener* owner, MyAudioManager* audio, MyASIOManager* asio,
                                DeviceSwitcher& switcher)
    : ownerListener (owner), soundSettingPanel (this), vstSettingPanel (this, audio, asio, switcher)
{
    addAndMakeVisible (soundSettingPanel);
    addAndMakeVisible (vstSettingPanel);
    setSize (500, 1000);
}

void SettingContent::resized()
{
    soundSettingPanel.setBounds (0, 0, getWidth(), 100);
    vstSettingPanel.setBounds (0, soundSettingPanel.getBottom(), getWidth(), 900);
}

void SettingContent::handleMessage (const juce::Message& message)
{
    relaySettingMessage (ownerListener, message);
}
