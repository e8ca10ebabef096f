/*
 * Runs the dialog in a nested modal loop around a local string that the content fills by
 * reference. The close button ends that loop without touching the string, so run() then returns it
 * empty.
 */
#include "CheerBoard/UI/add_directory_window.h"
#include "App/Translation.h"

add_directory_window::add_directory_window (juce::String& result)
    : juce::DocumentWindow (tr8 ("添加分类"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    setContentOwned (new add_directory (result), true);
}

void add_directory_window::closeButtonPressed()
{
    exitModalState (0);
}

juce::String add_directory_window::run (juce::Point<int> topLeft)
{
    juce::String name;
    add_directory_window window (name);
    window.setTopLeftPosition (topLeft);
    window.setVisible (true);
    window.runModalLoop();
    return name;
}
