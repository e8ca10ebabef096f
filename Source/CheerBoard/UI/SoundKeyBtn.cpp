/*
 * Extends the shared tile with a submenu for moving its sound to another category. The category
 * list is captured when the menu is built, and the chosen id is later mapped back through that
 * same list.
 */
#include "CheerBoard/UI/SoundKeyBtn.h"
#include "App/Translation.h"
#include "CheerBoard/UI/BoardAlerts.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

SoundKeyBtn::SoundKeyBtn (const juce::String& name, const juce::String& cat, int code, juce::MessageListener* g)
    : SoundTile (name, cat, code, g, name)
{
}

void SoundKeyBtn::addMenuItems (juce::PopupMenu& menu)
{
    moveTargets = SoundLibrary::listCategories();

    // Ids follow the place in the full list, so skipping the tile's own category leaves a gap:
    // with A, B, C and a tile in B, A gets 13 and C gets 15.
    juce::PopupMenu targets;
    for (int i = 0; i < moveTargets.size(); ++i)
        if (moveTargets[i] != getCategory())
            targets.addItem (firstMoveItem + i, moveTargets[i]);

    menu.addSubMenu (tr8 ("移动到其他分类"), targets);
}

void SoundKeyBtn::handleOtherMenuItem (int itemId)
{
    const auto index = itemId - firstMoveItem;
    if (juce::isPositiveAndBelow (index, moveTargets.size()))
        moveTo (moveTargets[index]);
}

void SoundKeyBtn::moveTo (const juce::String& target)
{
    switch (SoundLibrary::moveSound (getCategory(), getSoundName(), target))
    {
        case SoundLibrary::MoveResult::moved:
            // The tile's category is fixed, so getSoundKey() still gives the old key after the
            // move; the message pairs it with the new one.
            post (grid, msgRenameSoundKey, 0, getSoundKey(), SoundLibrary::soundKey (target, getSoundName()));
            post (grid, msgRelistShownCategory);
            break;

        case SoundLibrary::MoveResult::targetExists:
            BoardAlerts::warn ("[" + target + tr8 ("]分类下已经有同名的音效了,移动不了"), this);
            break;

        case SoundLibrary::MoveResult::failed:
            BoardAlerts::warn (tr8 ("移动失败,未知原因,请稍后再试"), this);
            break;
    }
}
