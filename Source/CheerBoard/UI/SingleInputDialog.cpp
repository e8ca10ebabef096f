/*
 * Asks for one text in a modal window and returns it. The panel writes into a string held by
 * run(), which blocks until the window is closed or the text confirmed.
 */
#include "CheerBoard/UI/SingleInputDialog.h"

SingleInputDialog::SingleInputDialog (const juce::String& title, const juce::String& prompt,
                                      const juce::String& initialText, juce::String& result)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    setContentOwned (new InputPanel (prompt, initialText, result), true);
}

void SingleInputDialog::closeButtonPressed()
{
    exitModalState (0);
}

juce::String SingleInputDialog::run (const juce::String& title, const juce::String& prompt,
                                     const juce::String& initialText, juce::Point<int> topLeft)
{
    // Declared before the dialog so that it is destroyed after it: the panel keeps a reference to
    // this string. It stays empty unless the panel stores a text.
    juce::String text;
    SingleInputDialog dialog (title, prompt, initialText, text);
    dialog.setTopLeftPosition (topLeft);
    dialog.setVisible (true);
    dialog.runModalLoop();
    return text;
}
