#include "Rack/UI/EFFECT_LIST_PANEL.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

EFFECT_LIST_PANEL::EFFECT_LIST_PANEL (juce::MessageListener* ownerListener)
    : owner (ownerListener)
{
    addAndMakeVisible (list);
}

void EFFECT_LIST_PANEL::resized()
{
    list.setBounds (getLocalBounds());
}

void EFFECT_LIST_PANEL::handleMessage (const juce::Message& message)
{
    if (const auto* m = MyMessage::from (message); m != nullptr && m->getType() == msgLoadEffect)
        forward (owner, *m);
}
