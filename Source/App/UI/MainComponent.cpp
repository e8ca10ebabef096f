#include "App/UI/MainComponent.h"

MainComponent::MainComponent()
{
    setSize (820, 700);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff4f5f7));
}

void MainComponent::accountSignedIn (int, const juce::String& accountName)
{
    signedInAccount = accountName;
}

void MainComponent::downloadRequested (int, const juce::String&, const juce::String&)
{
}
