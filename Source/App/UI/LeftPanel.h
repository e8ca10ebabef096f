#pragma once

#include "App/UI/BrowserLinkButton.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "Web/UI/Portrait.h"

/** The dark navigation strip on the left of the main window: the portrait, six
    page buttons and a link. A click posts the page's message to the right panel.
    Dragging the strip moves the window; a double click maximises or restores it. */
class LeftPanel : public juce::Component,
                  public juce::Button::Listener,
                  public juce::MessageListener
{
public:
    /** The navigation items in construction order. */
    enum Item { effectRack, cheerSounds, news, downloads, recordStudio, settings, numItems };

    LeftPanel (juce::MessageListener* rightPanel, juce::MessageListener* mainComponent);
    ~LeftPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void handleMessage (const juce::Message&) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Shows a short notice next to the Downloads button for two seconds. */
    void showNotice (const juce::String& text);

    /** Hands the signed-in account to the portrait. */
    void startUserInfo (const juce::String& accountId);

    juce::ImageButton& getButton (Item item) noexcept { return buttons[(size_t) item]; }
    Item getActiveItem() const noexcept { return activeItem; }
    juce::BubbleMessageComponent& getNoticeBubble() noexcept { return notice; }
    Portrait& getPortrait() noexcept { return portrait; }

    /** The message code each item posts. */
    static int messageCodeFor (Item);

private:
    void showActive (Item active);

    juce::ComponentDragger dragger;
    std::array<juce::ImageButton, numItems> buttons;
    BrowserLinkButton link;
    std::array<juce::Image, numItems> colouredImages, greyImages;
    Portrait portrait;
    juce::BubbleMessageComponent notice { 150 };
    juce::MessageListener* rightPanel;
    juce::MessageListener* mainComponent;
    Item activeItem = effectRack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftPanel)
};
