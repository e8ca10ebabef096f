#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's the recording studio page. */
class RecordStudioPanel : public juce::Component
{
public:
    RecordStudioPanel() = default;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};
