#include "Web/UI/BrowserDialog.h"
#include "Web/UI/BrowserWindow.h"

BrowserDialog::BrowserDialog (const juce::String& title, int width, int height, const juce::String& name,
                              const juce::String& pageAddress, juce::Rectangle<int> browserArea, int lookIntervalMs)
    : juce::DialogWindow (title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true),
      browserName (name), address (pageAddress)
{
    setUsingNativeTitleBar (true);
    content.setSize (width, height);
    setContentNonOwned (&content, true);
    // It opens at its content size and may only grow. Equal minimum and maximum
    // sizes do not keep it there on X11: JUCE takes the limits to include the
    // window manager's frame and subtracts the frame from them, so the dialog
    // came out a frame smaller than asked; a non-resizable window was left at
    // a tiny first size by the window manager. The browser follows the size.
    setResizable (true, false);
    setResizeLimits (getWidth(), getHeight(), maxGrowth * getWidth(), maxGrowth * getHeight());

    createBrowserWindow (&content, browserArea, browserName, address);
    startTimer (lookIntervalMs);
}

BrowserDialog::~BrowserDialog()
{
    stopTimer();
    clearContentComponent();   // the content (with the browser in it) goes before the window
}

void BrowserDialog::closeButtonPressed()
{
    exitModalState (0);
    setVisible (false);
}

void BrowserDialog::resized()
{
    juce::DialogWindow::resized();
    if (auto* browser = getShownBrowser())
        browser->setBounds (content.getLocalBounds());
}

juce::Component* BrowserDialog::getShownBrowser() const
{
    auto* browser = findBrowserWindow (const_cast<juce::Component*> (&content), browserName);
    return browser != nullptr && browser->isVisible() ? browser : nullptr;
}

void BrowserDialog::timerCallback()
{
    auto* browser = findBrowserWindow (&content, browserName);
    if (browser == nullptr)
        return;   // not there yet: look again on the next tick

    browser->setBounds (content.getLocalBounds());
    browser->setVisible (true);
    stopTimer();
}
