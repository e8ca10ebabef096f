#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tutorial and news page: three browser buttons above the news page. The
    news browser window is created at start-up in the main window's client
    area; this panel does not own it, it places it over its own area and shows
    it exactly while the panel is visible. Message thread. */
class NewsPanel : public juce::Component,
                  public juce::Button::Listener,
                  private juce::Timer
{
public:
    static constexpr const char* browserName = "assistant-news-wnd-89757";

    NewsPanel();
    ~NewsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void setVisible (bool shouldBeVisible) override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getBackButton() noexcept    { return backButton; }
    juce::TextButton& getForwardButton() noexcept { return forwardButton; }
    juce::TextButton& getReloadButton() noexcept  { return reloadButton; }

    /** Places the news browser window (when it exists) over the page area and
        shows or hides it. */
    void placeBrowser (bool show);

private:
    void visibilityChanged() override;
    void timerCallback() override;

    juce::TextButton backButton, forwardButton, reloadButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewsPanel)
};
