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
    // Fixed size with size hints of that size: a window left without limits was
    // shrunk by the window manager (openbox) to its first, tiny size.
    setResizable (true, false);
    setResizeLimits (getWidth(), getHeight(), getWidth(), getHeight());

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
