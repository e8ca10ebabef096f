#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cheer-sound settings at the top of the settings page ("喝彩声设置"):
    the hotkey switch "快捷键闸刀" and the clip volume "喝彩声音量:"; the
    playback device choice ("音效播放设备:") is held but never shown.

    Built with the listener of its owner on the settings page, to which it
    posts 25 (value 1/0) when the switch changes and 26 (value 0..1000) when a
    slider drag ends; the owner relays both to the board page. At
    construction it applies the stored settings (posting 26, and 25 when the
    switch is on); at destruction it stores them. Message thread. */
class SoundSettingPanel : public juce::Component,
                          private juce::Button::Listener,
                          private juce::Slider::Listener
{
public:
    explicit SoundSettingPanel (juce::MessageListener* owner);
    ~SoundSettingPanel() override;

    void resized() override;

    juce::ToggleButton& getKeySwitch() noexcept { return keySwitch; }
    juce::Slider& getVolumeSlider() noexcept { return volumeSlider; }
    juce::ComboBox& getDeviceChoice() noexcept { return deviceChoice; }

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override;

    juce::MessageListener* const owner;
    juce::ToggleButton keySwitch;
    juce::Label volumeLabel;
    juce::Slider volumeSlider;
    juce::Label deviceLabel;
    juce::ComboBox deviceChoice;
    juce::GroupComponent group;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSettingPanel)
};
