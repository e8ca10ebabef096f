#include "Downloads/UI/SelectCategoryDialog.h"
#include "App/Translation.h"

SelectCategoryDialog::SelectCategoryDialog (std::unique_ptr<SelectCategoryPanel> panel)
    : juce::DialogWindow (tr8 ("选择下载到哪个分类"),
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true)
{
    setUsingNativeTitleBar (false);
    setContentOwned (panel.release(), true);
}

void SelectCategoryDialog::closeButtonPressed()
{
    exitModalState (0);
}

bool SelectCategoryDialog::escapeKeyPressed()
{
    exitModalState (0);
    return true;
}

int SelectCategoryDialog::runCentredOn (juce::Component* centreAround)
{
    centreAroundComponent (centreAround, getWidth(), getHeight());
    setVisible (true);
    return runModalLoop();
}

DownSelectCategoryDialog::DownSelectCategoryDialog (juce::String& result)
    : SelectCategoryDialog (std::make_unique<DownSelectCategoryPanel> (result))
{
}

EffectSelectCategoryDialog::EffectSelectCategoryDialog (juce::String& result)
    : SelectCategoryDialog (std::make_unique<EffectSelectCategoryPanel> (result))
{
}
