#pragma once

#include "App/UI/FlashContent.h"

/** The splash window shown while the application starts. */
class MyFlashWindow : public juce::DocumentWindow
{
public:
    MyFlashWindow();
    ~MyFlashWindow() override;

private:
    FlashContent content;
};
