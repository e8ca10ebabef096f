#include "Web/UI/NewsPanel.h"
#include "App/Translation.h"
#include "Web/BrowserHost.h"
#include "Web/UI/BrowserWindow.h"

NewsPanel::NewsPanel()
{
    backButton.setButtonText (tr8 ("后退"));
    forwardButton.setButtonText (tr8 ("前进"));
    reloadButton.setButtonText (tr8 ("刷新"));
    for (auto* b : { &backButton, &forwardButton, &reloadButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }
}

NewsPanel::~NewsPanel()
{
    for (auto* b : { &backButton, &forwardButton, &reloadButton })
        b->removeListener (this);
}

void NewsPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
}

void NewsPanel::resized()
{
    backButton.setBounds (5, 5, 60, 20);
    forwardButton.setBounds (backButton.getRight() + 5, 5, 60, 20);
    reloadButton.setBounds (forwardButton.getRight() + 5, 5, 60, 20);
    placeBrowser (isVisible());
}

void NewsPanel::setVisible (bool shouldBeVisible)
{
    placeBrowser (shouldBeVisible);
    juce::Component::setVisible (shouldBeVisible);
}

void NewsPanel::visibilityChanged()
{
    // The browser window follows the page also when a parent hides it.
    placeBrowser (isVisible());
}

void NewsPanel::timerCallback()
{
    placeBrowser (isVisible());
}

void NewsPanel::placeBrowser (bool show)
{
    auto* browser = findBrowserWindow (browserName);
    if (browser == nullptr || browser->getParentComponent() == nullptr)
    {
        // Shown before the browser exists (start-up, a restarted helper): look again soon.
        if (show)
            startTimer (200);
        else
            stopTimer();
        return;
    }
    stopTimer();

    // Below the button row, 3 pixels narrower and 45 pixels lower than the panel,
    // in the coordinates of the window the browser lives in.
    const juce::Rectangle<int> area (0, 40, getWidth() - 3, getHeight() - 45);
    browser->setBounds (browser->getParentComponent()->getLocalArea (this, area));
    browser->setVisible (show);
    if (show)
        browser->toFront (false);
}

void NewsPanel::buttonClicked (juce::Button* button)
{
    if (button == &backButton)          newsNavigate (1);
    else if (button == &forwardButton)  newsNavigate (2);
    else if (button == &reloadButton)   newsNavigate (3);
}
