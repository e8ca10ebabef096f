#pragma once

#include <juce_core/juce_core.h>

/** The effect library on disk: the folder "effect" in the program folder,
    one subfolder per category, one ".efx" file per effect. There is no index:
    every list is read from the folders when it is asked for.

    Names given by the user become folder and file names, so a name that
    would lead out of its folder ("..", an absolute path, a backslash, and a
    "/" in an effect name) is refused. A category name may hold "/" between
    plain parts (it makes nested folders, of which the top one is listed).
    Any thread; the callers are the library panels on the message thread. */
namespace EffectLibrary
{
    /** The "effect" folder. */
    juce::File folder();

    /** When a file or folder came into being: its birth time where the file
        system records one (statx, e.g. ext4, btrfs, tmpfs), else its last
        modification time. */
    juce::Time creationTime (const juce::File& file);

    /** Category names by creation time, oldest first. */
    juce::StringArray loadCategories();

    /** Category names as the folder listing gives them (the save dialog's order). */
    juce::StringArray categoriesInListingOrder();

    /** Effect names (file names without ".efx") of a category, newest first. */
    juce::StringArray loadEffects (const juce::String& category);

    /** Whether a (trimmed) category name stays inside the library. */
    bool isValidCategoryName (const juce::String& name);

    /** Whether an effect name, as typed, is a plain file name (not blank when trimmed). */
    bool isValidEffectName (const juce::String& name);

    /** "effect/<category>/<name>.efx"; none for names that are not valid. */
    std::optional<juce::File> effectFile (const juce::String& category, const juce::String& name);

    /** The file of a library name ("category/name"); none when it would lead elsewhere. */
    std::optional<juce::File> fileOfLibraryName (const juce::String& libraryName);

    /** Creates the category folder; an existing one is fine. False for an invalid name. */
    bool addCategory (const juce::String& name);

    /** Deletes the category folder with everything in it. */
    bool deleteCategory (const juce::String& name);

    /** Deletes one effect file. */
    bool deleteEffect (const juce::String& category, const juce::String& name);
}
