#include "Downloads/UI/SelectCategoryDialog.h"
#include "App/Translation.h"

SelectCategoryDialog::SelectCategoryDialog (std::unique_ptr<SelectCategoryPanel> panel)
    : juce::DialogWindow (tr8 ("选择下载到哪个分类"),
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true)
{
    // The window manager's frame: a grey box without one vanished on the white store page.
    setUsingNativeTitleBar (true);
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
    // Above the window the request came from (a store window with a page of
    // another program in it, which the window manager would keep on top of a
    // new window), and with the keyboard focus.
    setAlwaysOnTop (true);
    setVisible (true);
    toFront (true);
    takeFocusOnceMapped();
    return runModalLoop();
}

void SelectCategoryDialog::takeFocusOnceMapped (int triesLeft)
{
    // X gives the focus only to a mapped window, and the mapping happens after
    // setVisible returns; the window manager may also hand it back to the
    // window that was clicked. Ask until the dialog has it.
    auto* peer = getPeer();
    if (peer != nullptr && ! peer->isFocused())
        peer->grabFocus();
    if (auto* panel = dynamic_cast<SelectCategoryPanel*> (getContentComponent()))
        panel->getCategoryBox().grabKeyboardFocus();
    // The system's own idea of the focus, not the toolkit's (which says yes at once).
    if (triesLeft <= 0 || (peer != nullptr && peer->isFocused()))
        return;
    juce::Timer::callAfterDelay (50, [safe = juce::Component::SafePointer<SelectCategoryDialog> (this), triesLeft] {
        if (safe != nullptr && safe->isShowing())
        {
            safe->toFront (true);
            safe->takeFocusOnceMapped (triesLeft - 1);
        }
    });
}

DownSelectCategoryDialog::DownSelectCategoryDialog (juce::String& result)
    : SelectCategoryDialog (std::make_unique<DownSelectCategoryPanel> (result))
{
}

EffectSelectCategoryDialog::EffectSelectCategoryDialog (juce::String& result)
    : SelectCategoryDialog (std::make_unique<EffectSelectCategoryPanel> (result))
{
}
