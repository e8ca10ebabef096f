#pragma once

#include <juce_core/juce_core.h>

/** The cheer-sound library on disk: the folder "sound" in the program folder,
    one subfolder per category, the MP3 files directly inside a category are
    its sounds. There is no index file; every list is read from disk when asked.

    A sound key is category + "\" + sound name (no extension), the form the
    hotkey table stores; a clip path is the sound key + ".mp3", relative to the
    sound root, the form play requests carry.

    Plain file logic, no user interface: the dialogs and messages around these
    operations live in the board's components. Message thread, except
    clipFile(), which the hotkey thread also calls. */
namespace SoundLibrary
{
    /** The sound root, program folder + "/sound". */
    juce::File getSoundRoot();

    /** Category names, oldest folder first (creation time in milliseconds). */
    juce::StringArray listCategories();

    /** The sound names of a category (files "*.mp3" directly inside it, without
        extension), oldest file first. */
    juce::StringArray listSounds (const juce::String& category);

    juce::String soundKey (const juce::String& category, const juce::String& name);
    juce::String clipPath (const juce::String& category, const juce::String& name);

    /** The MP3 file of a clip path ("Applause\Big.mp3"), or an invalid File when
        the path would lead outside the sound root. */
    juce::File clipFile (const juce::String& clipPath);

    juce::File categoryFolder (const juce::String& category);
    juce::File soundFile (const juce::String& category, const juce::String& name);

    /** The creation time of a file or folder in milliseconds (the birth time
        where the file system keeps one, else the last status change). */
    juce::int64 getCreationTimeMs (const juce::File&);

    /** Whether a name can be a folder or file name inside the sound root
        without leaving it: not empty, no "/" or "\", not "." or "..", no
        control characters. */
    bool isSafeName (const juce::String& name);

    /** A typed new category name as the rename stores it: trimmed, and each of
        ? * : " < > \ / | replaced by a hyphen. */
    juce::String cleanRenamedName (const juce::String& typed);

    enum class AddResult { created, invalidName, exists, failed };

    /** Creates the category folder for a typed (already trimmed) name. */
    AddResult addCategory (const juce::String& name);

    enum class RenameResult { renamed, unchanged, invalidName, taken, failed };

    /** Renames a category folder to a cleaned new name (see cleanRenamedName).
        On any result but renamed, nothing on disk has changed. */
    RenameResult renameCategory (const juce::String& oldName, const juce::String& newName);

    /** The sound keys of every file below the category folder (recursively,
        any extension), keyed by the file name without extension: the hotkeys
        to drop before the category is deleted. */
    juce::StringArray soundKeysBelow (const juce::String& category);

    /** Deletes the category folder with everything in it. */
    bool deleteCategoryFolder (const juce::String& category);

    /** Where an imported file goes: its name in the category folder, or, when
        that exists, the name followed by 2, 3, ... before the extension. */
    juce::File importTarget (const juce::String& category, const juce::File& source);

    /** Copies the files into the category in the given order, numbering name
        clashes; returns the files written (failed copies are left out). */
    juce::Array<juce::File> importSounds (const juce::String& category, const juce::Array<juce::File>& sources);

    enum class MoveResult { moved, targetExists, failed };

    MoveResult moveSound (const juce::String& category, const juce::String& name, const juce::String& targetCategory);

    bool deleteSound (const juce::String& category, const juce::String& name);
}
