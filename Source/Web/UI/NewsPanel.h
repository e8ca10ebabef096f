#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's the tutorial and news page. */
class NewsPanel : public juce::Component
{
public:
    NewsPanel() = default;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};
