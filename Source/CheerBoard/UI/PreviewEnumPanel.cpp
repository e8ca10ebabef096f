/*
 * Builds one tile per playable hotkey entry and applies the edits those tiles post back. An edit
 * goes from tile to handleMessage(), changes the table, and then changed() saves it, notifies the
 * board page and rebuilds. The file is the meeting point with the rest of the board, so each
 * rebuild starts by reading it again.
 */
#include "CheerBoard/UI/PreviewEnumPanel.h"
#include "CheerBoard/UI/TileGrid.h"
#include "CheerBoard/SoundLibrary.h"
#include "App/MessageCodes.h"
#include "App/MyMessage.h"

PreviewEnumPanel::PreviewEnumPanel (juce::MessageListener* page)
    : boardPage (page)
{
}

void PreviewEnumPanel::rebuild()
{
    table.load (HotkeyTable::getDefaultFile());
    tiles.clear();

    for (auto& [code, soundKey] : table.entries())
    {
        // The key splits at its first backslash: "Applause\Big" gives category "Applause" and name
        // "Big".
        const auto category = soundKey.upToFirstOccurrenceOf ("\\", false, false);
        const auto name = soundKey.fromFirstOccurrenceOf ("\\", false, false);
        const auto file = SoundLibrary::soundFile (category, name);
        // An entry without a file gets no tile but stays in the table, so the next save keeps it.
        if (file != juce::File() && file.existsAsFile())
            addAndMakeVisible (tiles.add (new PreviewSoundKeyBtn (category, name, code, this)));
    }
    layoutTiles();
}

void PreviewEnumPanel::layoutTiles()
{
    juce::Array<juce::Component*> components;
    for (auto* t : tiles)
        components.add (t);
    TileGrid::layout (*this, components);

    // The tab around the viewport says what to do while there are no tiles.
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        if (auto* tab = viewport->getParentComponent())
            tab->repaint();
}

void PreviewEnumPanel::showPlaying (const juce::String& playingClip)
{
    // The empty check keeps a tile from matching when nothing plays.
    for (auto* t : tiles)
        t->setPlaying (playingClip.isNotEmpty() && t->getClipPath() == playingClip);
}

void PreviewEnumPanel::changed()
{
    // Saving must come first, because rebuild() reloads the table from this file and would
    // otherwise drop the edit.
    table.save (HotkeyTable::getDefaultFile());
    post (boardPage, msgReloadHotkeys);
    rebuild();
}

void PreviewEnumPanel::handleMessage (const juce::Message& message)
{
    const auto* m = MyMessage::from (message);
    if (m == nullptr)
        return;

    switch (m->getType())
    {
        case msgPlayClip:      post (boardPage, msgPlayClip, m->getValue(), m->getText()); break;
        case msgRemoveHotkey:  table.remove (m->getValue()); changed(); break;
        // Changing a tile's key arrives as a removal followed by an assignment. The removal's
        // rebuild deletes the tile, but the assignment still works because the message carries
        // both the code and the sound key.
        case msgAssignHotkey:  table.set (m->getValue(), m->getText()); changed(); break;
        default: break;
    }
}
