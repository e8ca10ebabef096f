/*
 * Shows one category's sounds as tiles and carries out the messages that play clips or change
 * hotkeys. Changes to the hotkeys go through the table and then saveHotkeys(), which writes the
 * file and calls onTableChanged, so that LocalSoundList can bind the shortcuts again. The tiles
 * are a snapshot: they are built anew from the folder and the table by showCategory(). Global keys
 * skip the tiles and go from the table straight to the player.
 */
#include "CheerBoard/UI/EnumSoundPanel.h"
#include "CheerBoard/UI/TileGrid.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

EnumSoundPanel::EnumSoundPanel()
{
    table.load (HotkeyTable::getDefaultFile());
}

EnumSoundPanel::~EnumSoundPanel()
{
    player.stop();   // the last clip ends with the board
}

void EnumSoundPanel::showCategory (const juce::String& category)
{
    shownCategory = category;
    tiles.clear();
    // A clip goes on playing while the tiles are replaced, so its path is kept here to give the
    // new tile its stop state.
    const auto playing = player.getPlayingClip();

    for (auto& name : SoundLibrary::listSounds (category))
    {
        const auto code = table.findKeyCode (SoundLibrary::soundKey (category, name));
        addAndMakeVisible (tiles.add (new SoundKeyBtn (name, category, code, this)));
    }
    showPlaying (playing);
    layoutTiles();
}

void EnumSoundPanel::layoutTiles()
{
    juce::Array<juce::Component*> components;
    for (auto* t : tiles)
        components.add (t);
    TileGrid::layout (*this, components);

    // The list around the viewport says what to do while there are no tiles.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        if (auto* list = viewport->getParentComponent())
            list->repaint();
}

void EnumSoundPanel::reloadHotkeys()
{
    table.load (HotkeyTable::getDefaultFile());
    if (onTableChanged)
        onTableChanged();
}

void EnumSoundPanel::saveHotkeys()
{
    table.save (HotkeyTable::getDefaultFile());
    if (onTableChanged)
        onTableChanged();
}

void EnumSoundPanel::onGlobalKey (int keyCode)
{
    juce::String soundKey;
    // The table holds sound keys without the file extension, so ".mp3" is added to get the clip
    // path. The tiles are left alone here, because components belong to the message thread.
    if (table.lookup (keyCode, soundKey))
        player.playClip (soundKey + ".mp3");
}

void EnumSoundPanel::playClip (const juce::String& clipPath)
{
    player.playClip (clipPath);
}

void EnumSoundPanel::playOrStop (const juce::String& clipPath)
{
    if (player.getPlayingClip() == clipPath)
        player.stop();
    else
        player.playClip (clipPath);
    // The tiles follow what the player reports after the call, not what was asked of it.
    showPlaying (player.getPlayingClip());
}

void EnumSoundPanel::showPlaying (const juce::String& playingClip)
{
    for (auto* t : tiles)
        t->setPlaying (playingClip.isNotEmpty() && t->getClipPath() == playingClip);
}

void EnumSoundPanel::setClipVolume (int volume)
{
    player.setClipVolume (volume);
}

void EnumSoundPanel::deleteCategory (const juce::String& category)
{
    // The keys are gathered from the files below the category, so this comes before the folder is
    // deleted. Saving in between means that an interruption leaves sounds without hotkeys rather
    // than hotkeys without sounds.
    table.removeSoundKeys (SoundLibrary::soundKeysBelow (category));
    saveHotkeys();
    SoundLibrary::deleteCategoryFolder (category);

    if (category == shownCategory)
        showCategory ({});   // no tiles of a category that is gone
}

void EnumSoundPanel::renameCategory (const juce::String& oldName, const juce::String& newName)
{
    // The folder already has its new name, as CategoryList::applyRename() posts the message after
    // the rename has succeeded. That is why showCategory() can list the sounds under newName.
    table.renameCategory (oldName, newName);
    saveHotkeys();

    // The tiles carry the category in their clip paths and sound keys.
    if (oldName == shownCategory)
        showCategory (newName);
}

void EnumSoundPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    switch (m->getType())
    {
        case msgRelistCategory:       showCategory (m->getText()); break;
        // The message's value tells a tile's toggle from a plain request to play, which starts the
        // clip even if it is already playing.
        case msgPlayClip:
            if (m->getValue() == playClipToggles)
                playOrStop (m->getText());
            else
                playClip (m->getText());
            break;
        // The hotkey cases save the table but build no tiles; a grid that is to show the change
        // needs one of the relist messages.
        case msgRemoveHotkey:         table.remove (m->getValue()); saveHotkeys(); break;
        case msgAssignHotkey:         table.set (m->getValue(), m->getText()); saveHotkeys(); break;
        case msgRenameSoundKey:       table.renameSoundKey (m->getText(), m->getText2()); saveHotkeys(); break;
        case msgRelistShownCategory:  showCategory (shownCategory); break;
        default: break;
    }
}
