/*
 * Scrolls the settings content vertically, fits its width to the page and relays its messages to
 * the owner.
 */
#include "App/UI/SettingPanel.h"
#include "App/UI/SettingRelay.h"

SettingPanel::SettingPanel (juce::MessageListener* owner, EngineAssembly* engine,
                            DeviceSwitcher& switcher)
    : ownerListener (owner), content (this, engine, switcher)
{
    // The false keeps ownership here: content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
}

void SettingPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void SettingPanel::resized()
{
    viewport.setBounds (getLocalBounds());
    // Keeps 10 pixels of the width free beside the vertical scroll bar; the content's height is
    // left as it is.
    content.setSize (viewport.getWidth() - 10, content.getHeight());
}

void SettingPanel::handleMessage (const juce::Message& message)
{
    relaySettingMessage (ownerListener, message);
}
