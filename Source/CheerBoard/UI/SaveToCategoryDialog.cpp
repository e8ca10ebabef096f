/*
 * Wraps the category panel in a window and runs it in a nested modal loop. The caller's string is
 * passed by reference down to the panel, so it must outlive the dialog.
 */
#include "CheerBoard/UI/SaveToCategoryDialog.h"
#include "App/Translation.h"

SaveToCategoryDialog::SaveToCategoryDialog (juce::String& result)
    : juce::DocumentWindow (tr8 ("导入到分类"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    // Passing true sizes the window to the panel, which run() relies on for centring.
    setContentOwned (new SaveToCategoryPanel (result), true);
}

void SaveToCategoryDialog::closeButtonPressed()
{
    exitModalState (0);
}

int SaveToCategoryDialog::run (juce::String& category, juce::Component* centreAround)
{
    SaveToCategoryDialog dialog (category);
    dialog.centreAroundComponent (centreAround, dialog.getWidth(), dialog.getHeight());
    dialog.setVisible (true);
    return dialog.runModalLoop();
}
