#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The engine page. */
class VSTHostPanel : public juce::Component,
                     public juce::MessageListener
{
public:
    explicit VSTHostPanel (juce::MessageListener* parent) : parentListener (parent) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    void handleMessage (const juce::Message&) override {}

private:
    juce::MessageListener* parentListener;
};
