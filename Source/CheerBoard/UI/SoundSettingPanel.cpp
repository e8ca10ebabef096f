/*
 * Loads the stored cheer-sound settings into its controls and announces them to the owner while
 * being constructed. After that, user changes are posted as they happen but written to AppSettings
 * only by the destructor. The listeners must be attached before the switch is restored, because
 * that restoration relies on buttonClicked() to post its message.
 */
#include "CheerBoard/UI/SoundSettingPanel.h"
#include "App/Translation.h"
#include "App/AppSettings.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "App/UI/SettingLayout.h"

SoundSettingPanel::SoundSettingPanel (juce::MessageListener* o)
    : owner (o)
{
    keySwitch.setButtonText (tr8 ("快捷键闸刀"));
    keySwitch.addListener (this);

    volumeLabel.setText (tr8 ("喝彩声音量:"), juce::dontSendNotification);
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Steps of 10 mean a stored volume of 437 becomes 440, and 440 is what is posted and saved.
    volumeSlider.setRange (0.0, 1000.0, 10.0);
    volumeSlider.addListener (this);

    // The device choice is kept for the settings file only; it is never shown.
    deviceLabel.setText (tr8 ("音效播放设备:"), juce::dontSendNotification);
    deviceChoice.addItem (tr8 ("默认设备"), 1);
    deviceChoice.addItem ("XMOS 1", 2);
    // Stays selected when the stored device name matches no item below.
    deviceChoice.setSelectedId (2, juce::dontSendNotification);

    group.setText (tr8 ("喝彩声设置"));

    addAndMakeVisible (keySwitch);
    addAndMakeVisible (volumeLabel);
    addAndMakeVisible (volumeSlider);
    addChildComponent (deviceLabel);
    addChildComponent (deviceChoice);
    addAndMakeVisible (group);

    // Devices are matched by their displayed text, the same text the destructor stores.
    const auto storedDevice = AppSettings::getAssistSoundDevice();
    for (int i = 0; i < deviceChoice.getNumItems(); ++i)
        if (deviceChoice.getItemText (i) == storedDevice)
            deviceChoice.setSelectedItemIndex (i, juce::dontSendNotification);

    volumeSlider.setValue (AppSettings::getAssistSoundVolume(), juce::dontSendNotification);
    // Posted by hand because setting the value in code ends no drag, so sliderDragEnded() does not
    // run.
    post (owner, msgCheerVolume, (int) volumeSlider.getValue());

    // As a click: posts 25 and starts the hotkeys when the stored switch is on.
    keySwitch.setToggleState (AppSettings::getAssistSoundKeySwitch() == 1, juce::sendNotificationSync);
}

SoundSettingPanel::~SoundSettingPanel()
{
    // The controls are the only holders of changes made since construction, so they are read here
    // while they still exist.
    AppSettings::setAssistSoundKeySwitch (keySwitch.getToggleState());
    AppSettings::setAssistSoundVolume ((int) volumeSlider.getValue());
    AppSettings::setAssistSoundDevice (deviceChoice.getText());
}

void SoundSettingPanel::resized()
{
    // The frame fits the panel's 100 pixels and lines up with the engine settings below it.
    group.setBounds (SettingLayout::frameX, 10, SettingLayout::frameWidth (getWidth()), 90);
    keySwitch.setBounds (20, 30, 200, 20);
    volumeLabel.setBounds (20, 60, 100, 20);
    volumeSlider.setBounds (120, 60, 200, 20);
}

void SoundSettingPanel::buttonClicked (juce::Button* b)
{
    if (b == &keySwitch)
        post (owner, msgHotkeySwitch, keySwitch.getToggleState() ? 1 : 0);
}

void SoundSettingPanel::sliderDragEnded (juce::Slider* s)
{
    // Values passed through during a drag are not posted, which gives one message per drag.
    if (s == &volumeSlider)
        post (owner, msgCheerVolume, (int) s->getValue());
}
