#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The effect library beside the effect area: categories and their effects. */
class EFFECT_LIST_PANEL : public juce::Component
{
public:
    EFFECT_LIST_PANEL() = default;

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xfff7f8fa));
        g.setColour (juce::Colour (0xffdddddd));
        g.drawRect (getLocalBounds());
    }
};
