#pragma once

#include "CheerBoard/UI/SoundTileLook.h"

/** What both kinds of sound tile share, 150 × 60: the play button, the menu
    button "▼", the delete button "×" and the hotkey label, painted as a
    rounded rectangle, grey without a hotkey and pink with one. The tile posts
    its requests to the grid that owns it; it never changes the grid itself.
    Message thread. */
class SoundTile : public juce::Component,
                  public juce::Button::Listener
{
public:
    SoundTile (const juce::String& soundName, const juce::String& category, int keyCode,
               juce::MessageListener* grid, const juce::String& playText);
    ~SoundTile() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    const juce::String& getSoundName() const noexcept { return soundName; }
    const juce::String& getCategory() const noexcept  { return category; }
    int getKeyCode() const noexcept                   { return keyCode; }
    juce::String getSoundKey() const;
    juce::String getClipPath() const;

    juce::TextButton& getPlayButton() noexcept   { return playButton; }
    juce::TextButton& getMenuButton() noexcept   { return menuButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::Label& getHotkeyLabel() noexcept       { return hotkeyLabel; }

    /** The "▼" menu: "清除快捷键" (1), "设置快捷键为小键盘 1" to "9" (2 to 10),
        "自定义快捷键..." (11), and whatever the kind of tile adds. */
    juce::PopupMenu createMenu();

    /** Carries out a menu choice (0 = dismissed). */
    void handleMenuResult (int itemId);

    /** Asks, deletes the sound's file, and tells the grid (13 when the tile
        had a hotkey, then 11 with the category). */
    void deleteSound();

    /** The play button's two states: a play mark, or a stop mark while the
        tile's clip plays (a click then stops it). */
    void setPlaying (bool);
    bool isPlaying() const noexcept { return playing; }

    /** Where the menu and the capture dialog open: 60 pixels below the tile's
        top-left corner on the screen. */
    juce::Point<int> getMenuPosition() const;

protected:
    /** Items a kind of tile adds to the menu (ids above 11). */
    virtual void addMenuItems (juce::PopupMenu&) {}
    virtual void handleOtherMenuItem (int /*itemId*/) {}

    juce::MessageListener* const grid;

private:
    void setKeyCode (int newCode);
    void assignKey (int newCode);

    juce::SharedResourcePointer<SoundTileLook> look;   // one for all tiles, alive while any tile is
    const juce::String soundName, category;
    int keyCode = 0;
    bool playing = false;

    juce::TextButton playButton, menuButton, deleteButton;
    juce::Label hotkeyLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundTile)
};
