#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's the downloads page. */
class DownloadPanel : public juce::Component
{
public:
    explicit DownloadPanel (juce::MessageListener* mainComponent) : mainComponentListener (mainComponent) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

private:
    juce::MessageListener* mainComponentListener;
};
