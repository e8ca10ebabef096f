#pragma once

#include "Platform/SystemBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A link that opens its address in the user's browser, and has the user told
    when there is none (JUCE's own link says nothing then). Message thread. */
class BrowserLinkButton : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

protected:
    void clicked() override { SystemBrowser::open (getURL().toString (true)); }
};
