/*
 * Stacks the cheer-sound settings, the engine settings and the close-button choice in one tall
 * component. The choice is read from and stored through the main window's static functions, while
 * messages from the two panels go up to the owner.
 */
#include "App/UI/SettingContent.h"
#include "App/UI/SettingRelay.h"
#include "App/UI/MainWindow.h"
#include "App/UI/SettingLayout.h"

SettingContent::SettingContent (juce::MessageListener* owner, MyAudioManager* audio, MyASIOManager* asio,
                                DeviceSwitcher& switcher)
    : ownerListener (owner), soundSettingPanel (this), vstSettingPanel (this, audio, asio, switcher)
{
    addAndMakeVisible (soundSettingPanel);
    addAndMakeVisible (vstSettingPanel);

    using Window = AssistantApplication::MainWindow;
    windowGroup.setText (juce::String::fromUTF8 ("主窗口"));
    closeChoiceLabel.setText (juce::String::fromUTF8 ("没有系统托盘时,关闭按钮:"), juce::dontSendNotification);
    // A combo box uses id 0 for no selection, so each choice is shifted up by one: closeQuits is
    // 2, gets id 3, and is stored as 3 - 1 = 2 again.
    closeChoiceBox.addItem (juce::String::fromUTF8 ("每次询问"), Window::closeAsks + 1);
    closeChoiceBox.addItem (juce::String::fromUTF8 ("最小化"), Window::closeMinimises + 1);
    closeChoiceBox.addItem (juce::String::fromUTF8 ("退出程序"), Window::closeQuits + 1);
    // Loading the stored choice sends no notification, so it isn't written straight back.
    closeChoiceBox.setSelectedId (Window::getCloseChoice() + 1, juce::dontSendNotification);
    closeChoiceBox.onChange = [this] { Window::setCloseChoice (closeChoiceBox.getSelectedId() - 1); };
    addAndMakeVisible (windowGroup);
    addAndMakeVisible (closeChoiceLabel);
    addAndMakeVisible (closeChoiceBox);

    // Setting the size runs resized, so this comes after the children are added; 1000 is the 100
    // and 900 pixels of the two panels.
    setSize (500, 1000);
}

void SettingContent::resized()
{
    soundSettingPanel.setBounds (0, 0, getWidth(), 100);
    vstSettingPanel.setBounds (0, soundSettingPanel.getBottom(), getWidth(), 900);

    using namespace SettingLayout;
    // In the engine panel's unused lower part, 10 pixels below its last frame.
    windowGroup.setBounds (frameX, vstSettingPanel.getY() + vstSettingPanel.getFramesBottom() + gap, frameWidth (getWidth()), 70);
    closeChoiceLabel.setBounds (20, windowGroup.getY() + 30, 180, 24);
    closeChoiceBox.setBounds (closeChoiceLabel.getRight(), windowGroup.getY() + 30, 160, 24);
}

void SettingContent::handleMessage (const juce::Message& message)
{
    relaySettingMessage (ownerListener, message);
}
