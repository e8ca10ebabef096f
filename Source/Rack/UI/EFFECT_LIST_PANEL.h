#pragma once

#include "Rack/UI/effect_list.h"

/** The effect library beside the effect area. It holds the effect_list and
    passes its load requests (message 3) on to its owner, the engine page's
    effect panel. Below the lists, "效果商店" opens the service's effect store,
    whose downloads land in the library's folders. Message thread. */
class EFFECT_LIST_PANEL : public juce::Component,
                          public juce::MessageListener,
                          private juce::Button::Listener
{
public:
    explicit EFFECT_LIST_PANEL (juce::MessageListener* owner);
    ~EFFECT_LIST_PANEL() override;

    void resized() override;
    void handleMessage (const juce::Message&) override;

    effect_list& getList() noexcept { return list; }
    juce::TextButton& getStoreButton() noexcept { return storeButton; }

    static constexpr int storeRowHeight = 26;

private:
    void buttonClicked (juce::Button*) override;

    juce::MessageListener* owner;
    effect_list list { this };
    juce::TextButton storeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EFFECT_LIST_PANEL)
};
