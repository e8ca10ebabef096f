#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small modal dialog showing one web page of the service: an empty content
    component of the given size with a browser window in it. The browser starts
    hidden; a timer looks for it and, once it exists, fills the dialog with it
    and shows it; it keeps filling the dialog when the user enlarges it.
    Escape or the close button ends the modal loop. Message thread. */
class BrowserDialog : public juce::DialogWindow,
                      private juce::Timer
{
public:
    BrowserDialog (const juce::String& title, int width, int height, const juce::String& browserName,
                   const juce::String& address, juce::Rectangle<int> browserArea, int lookIntervalMs);
    ~BrowserDialog() override;

    void closeButtonPressed() override;
    void resized() override;

    const juce::String& getAddress() const noexcept { return address; }
    const juce::String& getBrowserName() const noexcept { return browserName; }

    /** The browser window once it is shown, else nullptr. */
    juce::Component* getShownBrowser() const;

private:
    void timerCallback() override;

    static constexpr int maxGrowth = 3;   // the largest size, in multiples of the first

    juce::String browserName, address;
    juce::Component content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserDialog)
};
