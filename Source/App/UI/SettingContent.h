#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CheerBoard/UI/SoundSettingPanel.h"
#include "Engine/UI/VSTSettingPanel.h"

class EngineAssembly;
class DeviceSwitcher;

/** The settings page's scrolled content: the cheer-sound settings above the
    engine settings; below them what the main window's close button does on a
    desktop without a system tray, and the desktop group (where global hotkeys
    cannot work everywhere, the page says why). Relays the panels' messages up
    to the settings page. */
class SettingContent : public juce::Component,
                       public juce::MessageListener
{
public:
    SettingContent (juce::MessageListener* owner, EngineAssembly*, DeviceSwitcher&);

    void resized() override;
    void handleMessage (const juce::Message&) override;

    VSTSettingPanel& getVSTSettingPanel() noexcept { return vstSettingPanel; }
    juce::ComboBox& getCloseChoiceBox() noexcept { return closeChoiceBox; }
    juce::Label& getHotkeyNote() noexcept { return hotkeyNote; }
    juce::GroupComponent& getDesktopGroup() noexcept { return desktopGroup; }
    juce::ToggleButton& getAutostartToggle() noexcept { return autostartToggle; }
    juce::ToggleButton& getAutostartEngineToggle() noexcept { return autostartEngineToggle; }
    juce::ComboBox& getLanguageBox() noexcept { return languageBox; }
    juce::Label& getLanguageNote() noexcept { return languageNote; }

private:
    juce::MessageListener* ownerListener;
    SoundSettingPanel soundSettingPanel;
    VSTSettingPanel vstSettingPanel;
    juce::GroupComponent windowGroup;
    juce::Label closeChoiceLabel;
    juce::ComboBox closeChoiceBox;   // item id = the window's close choice + 1

    juce::GroupComponent desktopGroup;
    juce::Label hotkeyNote;          // empty where hotkeys work everywhere
    juce::ToggleButton autostartToggle, autostartEngineToggle;
    juce::Label languageLabel, languageNote;
    juce::ComboBox languageBox;      // item id = the language choice + 1

    void autostartChanged();
    void showAutostartState();
};
