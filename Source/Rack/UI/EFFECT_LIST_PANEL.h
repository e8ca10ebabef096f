#pragma once

#include "Rack/UI/effect_list.h"

/** The effect library beside the effect area. It holds the effect_list and
    passes its load requests (message 3) on to its owner, the engine page's
    effect panel. Message thread. */
class EFFECT_LIST_PANEL : public juce::Component,
                          public juce::MessageListener
{
public:
    explicit EFFECT_LIST_PANEL (juce::MessageListener* owner);

    void resized() override;
    void handleMessage (const juce::Message&) override;

    effect_list& getList() noexcept { return list; }

private:
    juce::MessageListener* owner;
    effect_list list { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EFFECT_LIST_PANEL)
};
