#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The splash window's content: the picture "images/init-dlg.jpg", 300 × 100. */
class FlashContent : public juce::Component
{
public:
    FlashContent();

private:
    juce::ImageComponent image;
    juce::Image picture;
};
