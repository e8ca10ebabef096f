#pragma once

#include "CheerBoard/UI/KeyPreviewPanel.h"
#include "CheerBoard/UI/LocalSoundPanel.h"

/** The cheer-sound page ("喝彩声"): an introduction, the tabs "本地音效"
    (categories and their sounds) and "快捷键预览" (every sound with a hotkey).

    A self-contained page: the owner adds it and routes the settings page's
    messages to it as new messages: 25 (value 1/0, the hotkey switch) and 26
    (value 0..1000, the clip volume). It also handles 12 (play a clip path)
    and 47 (reload the hotkeys), which its own preview grid posts. It posts
    nothing to its owner. Message thread. */
class AssistSoundPanel : public juce::Component,
                         public juce::MessageListener,
                         private juce::Button::Listener,
                         private juce::Timer
{
public:
    AssistSoundPanel();

    void resized() override;
    void handleMessage (const juce::Message&) override;

    /** What the tab buttons do: 1 local sounds, 3 hotkey preview. */
    void showTab (int tab);
    int getCurrentTab() const noexcept { return currentTab; }

    LocalSoundPanel& getLocalPanel() noexcept { return localPanel; }
    KeyPreviewPanel& getPreviewPanel() noexcept { return previewPanel; }
    juce::TextButton& getLocalTabButton() noexcept { return localTabButton; }
    juce::TextButton& getPreviewTabButton() noexcept { return previewTabButton; }
    juce::TextButton& getStoreButton() noexcept { return storeButton; }

private:
    void buttonClicked (juce::Button*) override;
    /** Follows the player: a tile shows stop while its clip plays, in both grids. */
    void timerCallback() override;

    LocalSoundPanel localPanel;
    KeyPreviewPanel previewPanel { this };
    juce::Label introLabel;
    juce::TextButton localTabButton, previewTabButton;
    juce::TextButton storeButton;   // the service's sound store, where more cheer sounds come from
    int currentTab = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistSoundPanel)
};
