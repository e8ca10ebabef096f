/*
 * Maps category and sound names to folders and files under the sound root and carries out the disk
 * operations on them. Names pass through categoryFolder or soundFile, which answer an invalid File
 * for a name that could leave its folder, and the operations test for that before touching the
 * disk. Clip paths take their own route through clipFile. Lists are read afresh from disk and
 * ordered by creation time. Hotkeys are not updated here, so a rename, move or deletion has to be
 * matched by a change to the hotkey table.
 */
#include "CheerBoard/SoundLibrary.h"
#include "Loudness/ClipLoudness.h"
#include "Loudness/LoudnessSettings.h"
#include "App/ProgramFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    const juce::String backslash ("\\");
    const juce::String mp3Extension (".mp3");

    /** Items with their creation times, sorted oldest first. */
    juce::StringArray sortedByCreationTime (const juce::Array<juce::File>& files, bool withoutExtension)
    {
        // The time is fetched once per item and kept beside the name, so that sorting makes no
        // further file system calls.
        std::vector<std::pair<juce::int64, juce::String>> items;
        for (auto& f : files)
            items.emplace_back (SoundLibrary::getCreationTimeMs (f),
                                withoutExtension ? f.getFileNameWithoutExtension() : f.getFileName());

        // A stable sort leaves items with equal times in the order in which the folder scan
        // returned them.
        std::stable_sort (items.begin(), items.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });

        juce::StringArray names;
        for (auto& item : items)
            names.add (item.second);
        return names;
    }

    /** rename() that refuses to replace an existing target. */
    bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
    {
        const auto source = from.getFullPathName().toStdString();
        const auto target = to.getFullPathName().toStdString();

        if (::renameat2 (AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;

        // Some file systems lack the no-replace flag; the caller checked for a clash just before.
        if (errno == EINVAL || errno == ENOSYS)
            return ! to.exists() && std::rename (source.c_str(), target.c_str()) == 0;

        return false;
    }
}

namespace SoundLibrary
{
    juce::File getSoundRoot()
    {
        return getProgramFile ("sound");
    }

    // Seconds and nanoseconds are joined into whole milliseconds: 12 s and 345678901 ns give
    // 12345. A path that cannot be queried gives 0 and therefore sorts before items with later
    // times.
    juce::int64 getCreationTimeMs (const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();

        struct statx info {};
        // The call can succeed without delivering a birth time, so the returned mask decides which
        // of the two fields is valid.
        if (::statx (AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &info) == 0)
        {
            const auto& t = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime;
            return (juce::int64) t.tv_sec * 1000 + t.tv_nsec / 1000000;
        }

        return 0;
    }

    juce::StringArray listCategories()
    {
        const auto folders = getSoundRoot().findChildFiles (juce::File::findDirectories, false, "*");
        // Folder names are kept whole, since a dot in one is no extension: "Vol.1" must not become
        // "Vol".
        return sortedByCreationTime (folders, false);
    }

    juce::StringArray listSounds (const juce::String& category)
    {
        const auto folder = categoryFolder (category);
        if (folder == juce::File())
            return {};

        const auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + mp3Extension);
        return sortedByCreationTime (files, true);
    }

    juce::String soundKey (const juce::String& category, const juce::String& name)
    {
        return category + backslash + name;
    }

    juce::String clipPath (const juce::String& category, const juce::String& name)
    {
        return soundKey (category, name) + mp3Extension;
    }

    // Accepts the backslash form and converts it, so "Applause\Big.mp3" becomes "Applause/Big.mp3"
    // below the root. A leading slash is refused first, because getChildFile would take it as an
    // absolute path and ignore the root. The root itself is not accepted either, as it is no child
    // of itself.
    juce::File clipFile (const juce::String& clip)
    {
        const auto root = getSoundRoot();
        const auto relative = clip.replaceCharacter ('\\', '/');
        if (relative.isEmpty() || relative.startsWithChar ('/'))
            return {};

        // getChildFile folds "..", so a path that climbs out ends up outside the root.
        const auto file = root.getChildFile (relative);
        return file.isAChildOf (root) ? file : juce::File();
    }

    // A backslash is an ordinary file name character on Linux, but here it separates category and
    // sound in a key, and clipFile turns it into a folder separator.
    bool isSafeName (const juce::String& name)
    {
        if (name.isEmpty() || name == "." || name == "..")
            return false;

        for (auto c : name)
            if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
                return false;

        return true;
    }

    // The check matters most for destructive callers: an empty name or "." would resolve to the
    // sound root itself, and ".." to the program folder.
    juce::File categoryFolder (const juce::String& category)
    {
        return isSafeName (category) ? getSoundRoot().getChildFile (category) : juce::File();
    }

    // The name is tested with its extension attached, which is the form that reaches the disk.
    juce::File soundFile (const juce::String& category, const juce::String& name)
    {
        const auto folder = categoryFolder (category);
        if (folder == juce::File() || ! isSafeName (name + mp3Extension))
            return {};
        return folder.getChildFile (name + mp3Extension);
    }

    // The two strings correspond position by position, nine characters each, and must stay equally
    // long. "A/B: live" becomes "A-B- live".
    juce::String cleanRenamedName (const juce::String& typed)
    {
        return typed.trim().replaceCharacters ("?*:\"<>\\/|", "---------");
    }

    AddResult addCategory (const juce::String& name)
    {
        const auto folder = categoryFolder (name);
        if (folder == juce::File())
            return AddResult::invalidName;
        // Tested beforehand because createDirectory also reports success for a folder that is
        // already there, which would be passed off as created.
        if (folder.exists())
            return AddResult::exists;

        getSoundRoot().createDirectory();
        return folder.createDirectory().wasOk() && folder.isDirectory() ? AddResult::created : AddResult::failed;
    }

    RenameResult renameCategory (const juce::String& oldName, const juce::String& newName)
    {
        const auto from = categoryFolder (oldName);
        const auto to = categoryFolder (newName);
        if (from == juce::File() || to == juce::File())
            return RenameResult::invalidName;
        // Must come before the test for an existing target: an unchanged name would find its own
        // folder and be reported as taken.
        if (newName == oldName)
            return RenameResult::unchanged;
        if (to.exists())
            return RenameResult::taken;

        return renameWithoutReplacing (from, to) ? RenameResult::renamed : RenameResult::failed;
    }

    // Has to run before deleteCategoryFolder, since the keys are derived from the files still on
    // disk. Subfolders do not appear in the key: "Applause/old/Big.wav" yields "Applause\Big". The
    // same key can therefore occur more than once.
    juce::StringArray soundKeysBelow (const juce::String& category)
    {
        juce::StringArray keys;
        const auto folder = categoryFolder (category);
        if (folder == juce::File())
            return keys;

        for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
            keys.add (soundKey (category, f.getFileNameWithoutExtension()));
        return keys;
    }

    bool deleteCategoryFolder (const juce::String& category)
    {
        const auto folder = categoryFolder (category);
        return folder != juce::File() && folder.isDirectory() && folder.deleteRecursively();
    }

    // Only picks a free name and creates nothing. With "Big.mp3" and "Big2.mp3" present, "Big.MP3"
    // goes to "Big3.mp3"; the number is always appended to the original stem.
    juce::File importTarget (const juce::String& category, const juce::File& source)
    {
        const auto folder = categoryFolder (category);
        if (folder == juce::File())
            return {};

        // Keep the library's own spelling of the extension, so the clip path finds the file.
        const auto stem = source.getFileNameWithoutExtension();
        const auto extension = source.getFileExtension().equalsIgnoreCase (mp3Extension) ? mp3Extension
                                                                                          : source.getFileExtension();

        auto target = folder.getChildFile (stem + extension);
        for (int n = 2; target.exists(); ++n)
            target = folder.getChildFile (stem + juce::String (n) + extension);
        return target;
    }

    juce::Array<juce::File> importSounds (const juce::String& category, const juce::Array<juce::File>& sources)
    {
        juce::Array<juce::File> written;
        for (auto& source : sources)
        {
            // Chosen inside the loop, after the previous copy is on disk, so two sources both
            // called "Big.mp3" end up as "Big.mp3" and "Big2.mp3".
            const auto target = importTarget (category, source);
            if (target != juce::File() && source.existsAsFile() && source.copyFileTo (target))
                written.add (target);
        }

        // Measured now, in the background, so that each plays at one loudness.
        if (LoudnessSettings::getClipMatch())
            ClipLoudness::measureLater (written);
        return written;
    }

    // The sound keeps its name and changes folder, so its key changes as well;
    // HotkeyTable::renameSoundKey carries a hotkey over. Moving a sound to the category it is
    // already in reports targetExists.
    MoveResult moveSound (const juce::String& category, const juce::String& name, const juce::String& targetCategory)
    {
        const auto source = soundFile (category, name);
        const auto target = soundFile (targetCategory, name);
        if (source == juce::File() || target == juce::File())
            return MoveResult::failed;
        if (target.exists())
            return MoveResult::targetExists;

        return renameWithoutReplacing (source, target) ? MoveResult::moved : MoveResult::failed;
    }

    // An invalid name, a missing file and a failed deletion all give false.
    bool deleteSound (const juce::String& category, const juce::String& name)
    {
        const auto file = soundFile (category, name);
        return file != juce::File() && file.existsAsFile() && file.deleteFile();
    }
}
