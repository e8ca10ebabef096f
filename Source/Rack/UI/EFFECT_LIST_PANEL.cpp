/*
 * Shows the effect list above a store button, passes the list's load requests to the owner and
 * opens the store's effect section on a click. Messages of other types stop here.
 */
#include "Rack/UI/EFFECT_LIST_PANEL.h"
#include "App/Translation.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "Web/UI/StoreDlg.h"

EFFECT_LIST_PANEL::EFFECT_LIST_PANEL (juce::MessageListener* ownerListener)
    : owner (ownerListener)
{
    storeButton.setButtonText (tr8 ("效果商店"));
    storeButton.addListener (this);
    addAndMakeVisible (list);
    addAndMakeVisible (storeButton);
}

EFFECT_LIST_PANEL::~EFFECT_LIST_PANEL()
{
    storeButton.removeListener (this);
}

void EFFECT_LIST_PANEL::resized()
{
    list.setBounds (0, 0, getWidth(), getHeight() - storeRowHeight);
    // The button gives up 3 of the row's 26 pixels as a gap below the list, leaving it 23 high.
    storeButton.setBounds (0, getHeight() - storeRowHeight + 3, getWidth(), storeRowHeight - 3);
}

void EFFECT_LIST_PANEL::handleMessage (const juce::Message& message)
{
    if (const auto* m = MyMessage::from (message); m != nullptr && m->getType() == msgLoadEffect)
        forward (owner, *m);
}

void EFFECT_LIST_PANEL::buttonClicked (juce::Button* button)
{
    if (button == &storeButton)
        StoreDlg::show (StoreDlg::Kind::effects, this);
}
