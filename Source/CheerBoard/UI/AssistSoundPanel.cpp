/*
 * Builds the page from two panels that share one area, and steers both from tab clicks, messages
 * and a timer. Messages are applied to the local panel's sound list and grid, whose player is also
 * the source for the playing marks in the preview grid. A repeating timer copies the player's
 * current clip to both grids, so they follow a clip that ends by itself. Switching tabs refreshes
 * the panel about to be shown.
 */
#include "CheerBoard/UI/AssistSoundPanel.h"
#include "App/Translation.h"
#include "App/AppTexts.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"
#include "Web/UI/StoreDlg.h"

AssistSoundPanel::AssistSoundPanel()
{
    introLabel.setText (AppTexts::get (55), juce::dontSendNotification);   // 喝彩声功能,可以自行添加MP3文件,...
    introLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    localTabButton.setButtonText (AppTexts::get (54));                     // 本地音效
    previewTabButton.setButtonText (AppTexts::get (53));                   // 快捷键预览
    localTabButton.addListener (this);
    previewTabButton.addListener (this);
    storeButton.setButtonText (tr8 ("音效商店"));
    storeButton.addListener (this);

    addAndMakeVisible (introLabel);
    addAndMakeVisible (localTabButton);
    addAndMakeVisible (previewTabButton);
    addAndMakeVisible (storeButton);
    addAndMakeVisible (localPanel);
    // Added without being made visible, which agrees with the initial currentTab of 1.
    addChildComponent (previewPanel);
    startTimer (150);
}

// Both panels get the same rectangle, as showTab leaves one of them visible. The store button
// follows the right edge: at a width of 600 it spans 490 to 590.
void AssistSoundPanel::resized()
{
    introLabel.setBounds (5, 5, 300, 20);
    localTabButton.setBounds (5, 30, 100, 40);
    previewTabButton.setBounds (110, 30, 130, 40);
    storeButton.setBounds (getWidth() - 110, 30, 100, 40);
    localPanel.setBounds (5, 75, getWidth() - 5, getHeight() - 75);
    previewPanel.setBounds (5, 75, getWidth() - 5, getHeight() - 75);
}

// Messages that are not a MyMessage, and types without a case, are ignored.
void AssistSoundPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    auto& soundList = localPanel.getSoundList();
    auto& grid = soundList.getGrid();

    switch (m->getType())
    {
        case msgHotkeySwitch:   soundList.setKeySwitch (m->getValue() != 0); break;
        case msgCheerVolume:    grid.setClipVolume (m->getValue()); break;
        case msgPlayClip:
            if (m->getValue() == playClipToggles)
                grid.playOrStop (m->getText());
            else
                grid.playClip (m->getText());
            // Updates the tiles at once instead of waiting up to 150 ms for the next tick.
            timerCallback();
            break;
        case msgReloadHotkeys:  grid.reloadHotkeys(); grid.showCategory (grid.getShownCategory()); break;
        default: break;
    }
}

// Asks the player for its state rather than remembering what was started, so the marks stay right
// however playback began or ended.
void AssistSoundPanel::timerCallback()
{
    auto& grid = localPanel.getSoundList().getGrid();
    const auto playing = grid.getPlayer().getPlayingClip();
    grid.showPlaying (playing);
    previewPanel.getGrid().showPlaying (playing);
}

void AssistSoundPanel::buttonClicked (juce::Button* b)
{
    if (b == &localTabButton)
        showTab (1);
    else if (b == &previewTabButton)
        showTab (3);
    else if (b == &storeButton)
        StoreDlg::show (StoreDlg::Kind::sounds, this);
}

// Every value other than 3 selects the local tab, and currentTab is normalised to match: showTab
// (2) stores 1.
void AssistSoundPanel::showTab (int tab)
{
    localPanel.setVisible (false);
    previewPanel.setVisible (false);

    auto& grid = localPanel.getSoundList().getGrid();
    if (tab == 3)
    {
        // Rebuilt on each visit, because hotkeys may have changed while the preview was hidden.
        previewPanel.getGrid().rebuild();
        previewPanel.setVisible (true);
    }
    else
    {
        // The hotkeys are reloaded before the category is shown again, the same order as for
        // msgReloadHotkeys.
        grid.reloadHotkeys();
        grid.showCategory (grid.getShownCategory());
        localPanel.setVisible (true);
    }
    currentTab = tab == 3 ? 3 : 1;

    // Both highlights are cleared first, so that the chosen tab alone carries one, even when it
    // was already selected.
    localTabButton.removeColour (juce::TextButton::buttonColourId);
    previewTabButton.removeColour (juce::TextButton::buttonColourId);
    (tab == 3 ? previewTabButton : localTabButton).setColour (juce::TextButton::buttonColourId,
                                                               juce::Colours::white.withAlpha (0.1f));
}
