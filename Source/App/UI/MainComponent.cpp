/*
 * Divides the window between the strip and the page area and hands incoming events on: notices and
 * the end of a session go to the strip, an account name is kept and passed to the strip, and a
 * download request goes straight to the downloads page.
 */
#include "App/UI/MainComponent.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

MainComponent::MainComponent()
{
    addAndMakeVisible (leftPanel);
    addAndMakeVisible (rightPanel);
    // Setting the size runs resized(), which gives the strip 60 pixels and the pages the other
    // 760.
    setSize (820, 700);
}

MainComponent::~MainComponent() = default;

void MainComponent::resized()
{
    leftPanel.setBounds (0, 0, 60, getHeight());
    rightPanel.setBounds (60, 0, getWidth() - 60, getHeight());
}

void MainComponent::handleMessage (const juce::Message& message)
{
    if (const auto* m = MyMessage::from (message))
    {
        if (m->getType() == msgShowNotice)
            leftPanel.showNotice (m->getText());
        else if (m->getType() == msgSessionEnded)
            leftPanel.getPortrait().sessionEnded();
    }
}

void MainComponent::accountSignedIn (int, const juce::String& accountName)
{
    signedInAccount = accountName;
    leftPanel.startUserInfo (accountName);
}

void MainComponent::downloadRequested (int kind, const juce::String& name, const juce::String& contentBase)
{
    rightPanel.getDownloadPanel().addDownload (kind, name, contentBase);
}
