/*
 * Puts up a 300 by 100 splash centred on the screen.
 */
#include "App/UI/MyFlashWindow.h"

MyFlashWindow::MyFlashWindow()
    : juce::DocumentWindow ({}, juce::Colours::white,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton, true)
{
    setTitleBarHeight (0);
    setContentNonOwned (&content, true);
    centreWithSize (300, 100);
    setVisible (true);
}

MyFlashWindow::~MyFlashWindow()
{
    // The content is a member, so the window lets go of it before it is destroyed.
    clearContentComponent();
}
