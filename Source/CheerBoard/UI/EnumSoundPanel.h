#pragma once

#include "CheerBoard/ClipPlayer.h"
#include "CheerBoard/HotkeyTable.h"
#include "CheerBoard/UI/SoundKeyBtn.h"

/** The sound grid of one category on the local sounds tab. It owns the
    hotkey table the global keys consult and the clip player, and keeps the
    table in step with every change of the library.

    Message thread, except onGlobalKey(), which the hotkey thread calls (the
    table and the player take their own locks). */
class EnumSoundPanel : public juce::Component,
                       public juce::MessageListener
{
public:
    EnumSoundPanel();
    ~EnumSoundPanel() override;

    /** Shows the category's sounds as tiles, oldest first, each with its hotkey. */
    void showCategory (const juce::String& category);
    const juce::String& getShownCategory() const noexcept { return shownCategory; }

    /** Lays the tiles out for the viewport's current width. */
    void layoutTiles();

    /** Reads the hotkey table from the file again. */
    void reloadHotkeys();

    /** Hotkey thread: plays the sound of a key code in the table, if any. */
    void onGlobalKey (int keyCode);

    void playClip (const juce::String& clipPath);
    /** A tile's play button: stops its clip when that one plays, else plays it. */
    void playOrStop (const juce::String& clipPath);
    /** Gives the tile of the playing clip (empty: none) its stop state, the others their play state. */
    void showPlaying (const juce::String& playingClip);
    void setClipVolume (int volume);

    /** Message 16: drops the hotkeys of every file below the category, saves
        the table, then deletes the category's folder. */
    void deleteCategory (const juce::String& category);

    /** Message 19: the category's hotkeys follow its new name; a grid showing
        it shows it under the new name. */
    void renameCategory (const juce::String& oldName, const juce::String& newName);

    void handleMessage (const juce::Message&) override;

    HotkeyTable& getHotkeyTable() noexcept { return table; }

    /** Called on the message thread after each load or save of the table
        (desktop-portal shortcuts are bound again from it). */
    std::function<void()> onTableChanged;
    ClipPlayer& getPlayer() noexcept { return player; }
    const juce::OwnedArray<SoundKeyBtn>& getTiles() const noexcept { return tiles; }

private:
    void saveHotkeys();

    juce::String shownCategory;
    juce::OwnedArray<SoundKeyBtn> tiles;
    HotkeyTable table;
    ClipPlayer player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnumSoundPanel)
};
