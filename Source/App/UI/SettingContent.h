#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CheerBoard/UI/SoundSettingPanel.h"
#include "Engine/UI/VSTSettingPanel.h"

class MyAudioManager;
class MyASIOManager;
class DeviceSwitcher;

/** The settings page's scrolled content: the cheer-sound settings above the
    engine settings. Relays their messages up to the settings page. */
class SettingContent : public juce::Component,
                       public juce::MessageListener
{
public:
    SettingContent (juce::MessageListener* owner, MyAudioManager*, MyASIOManager*, DeviceSwitcher&);

    void resized() override;
    void handleMessage (const juce::Message&) override;

    VSTSettingPanel& getVSTSettingPanel() noexcept { return vstSettingPanel; }

private:
    juce::MessageListener* ownerListener;
    SoundSettingPanel soundSettingPanel;
    VSTSettingPanel vstSettingPanel;
};
