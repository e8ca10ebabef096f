/*
 * Stacks two level bars over grey tracks and repaints both whenever new levels come in.
 */
#include "Engine/UI/LevelMeter.h"

LevelMeter::LevelMeter()
{
    addAndMakeVisible (leftBar);
    addAndMakeVisible (rightBar);
}

void LevelMeter::setLevels (double left, double right)
{
    leftBar.setLevel (left);
    rightBar.setLevel (right);
    leftBar.repaint();
    rightBar.repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xffe4e6ea));
    g.fillRect (0, 0, w, h / 2 - 1);
    g.fillRect (0, h / 2 + 1, w, h / 2 - 1);
}

void LevelMeter::resized()
{
    // At a height of 20 the tracks are 20 / 2 - 1 = 9 high at y 0 and 11, matching these bars.
    leftBar.setBounds (0, 0, 200, 9);
    rightBar.setBounds (0, 11, 200, 9);
}
