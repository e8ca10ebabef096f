#pragma once

#include "CheerBoard/UI/SoundTile.h"

/** A tile of the local sound grid: the play button shows the sound's name,
    and its menu also moves the sound to another category ("移动到其他分类",
    item ids 13 + the category's place in the full list). Message thread. */
class SoundKeyBtn : public SoundTile
{
public:
    SoundKeyBtn (const juce::String& soundName, const juce::String& category, int keyCode,
                 juce::MessageListener* grid);

    /** Moves the sound into the category, tells the grid (21, then 22), or says
        why it cannot. */
    void moveTo (const juce::String& targetCategory);

    static constexpr int firstMoveItem = 13;

protected:
    void addMenuItems (juce::PopupMenu&) override;
    void handleOtherMenuItem (int itemId) override;

private:
    juce::StringArray moveTargets;   // the categories as listed when the menu opened

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundKeyBtn)
};
