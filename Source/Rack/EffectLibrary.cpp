/*
 * Turns category and effect names into paths below the library folder and lists what lies there by
 * age. Each function that takes a category, effect or library name checks it before building a
 * path, so a refused name ends in an empty list, no file or false without touching the disk. The
 * two dated listings gather pairs of time and name and share one sorting helper. Nothing is
 * cached, so a change made on disk shows in the next call.
 */
#include "Rack/EffectLibrary.h"
#include "App/ProgramFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    bool isPlainPart (const juce::String& part)
    {
        return part.trim().isNotEmpty() && part != "." && part != ".." && ! part.containsAnyOf ("/\\")
            && ! part.containsChar (0);
    }

    struct Dated
    {
        juce::Time time;
        juce::String name;
    };

    juce::StringArray sortedNames (std::vector<Dated> entries, bool newestFirst)
    {
        // Both comparisons are strict, so entries with equal times keep the order of the folder
        // listing in either direction.
        std::stable_sort (entries.begin(), entries.end(), [newestFirst] (const Dated& a, const Dated& b)
                          { return newestFirst ? a.time > b.time : a.time < b.time; });
        juce::StringArray names;
        for (auto& e : entries)
            names.add (e.name);
        return names;
    }

    // Does not check the name: getChildFile follows ".." and takes an absolute path as it stands,
    // so callers must run isValidCategoryName first.
    juce::File categoryFolder (const juce::String& category)
    {
        return EffectLibrary::folder().getChildFile (category);
    }
}

namespace EffectLibrary
{
    juce::File folder()
    {
        return getProgramFile ("effect");
    }

    juce::Time creationTime (const juce::File& file)
    {
       #if defined (STATX_BTIME)
        struct statx info {};
        // statx can succeed without delivering a birth time, so the returned mask is tested too.
        // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5250.
        if (statx (AT_FDCWD, file.getFullPathName().toRawUTF8(), 0, STATX_BTIME, &info) == 0
            && (info.stx_mask & STATX_BTIME) != 0)
            return juce::Time ((juce::int64) info.stx_btime.tv_sec * 1000 + info.stx_btime.tv_nsec / 1000000);
       #endif
        return file.getLastModificationTime();
    }

    juce::StringArray categoriesInListingOrder()
    {
        juce::StringArray names;
        for (auto& f : folder().findChildFiles (juce::File::findDirectories, false, "*"))
            names.add (f.getFileName());
        return names;
    }

    juce::StringArray loadCategories()
    {
        std::vector<Dated> entries;
        for (auto& f : folder().findChildFiles (juce::File::findDirectories, false, "*"))
            entries.push_back ({ creationTime (f), f.getFileName() });
        return sortedNames (std::move (entries), false);
    }

    juce::StringArray loadEffects (const juce::String& category)
    {
        if (! isValidCategoryName (category))
            return {};

        std::vector<Dated> entries;
        // Not recursive: effects in "a/b" are listed only when the category asked for is "a/b",
        // not "a".
        for (auto& f : categoryFolder (category).findChildFiles (juce::File::findFiles, false, "*.efx"))
            entries.push_back ({ creationTime (f), f.getFileNameWithoutExtension() });
        return sortedNames (std::move (entries), true);
    }

    bool isValidCategoryName (const juce::String& name)
    {
        if (name.trim().isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\'))
            return false;

        // Empty tokens are kept, so "a//b" and "a/" are refused for their blank part.
        for (auto& part : juce::StringArray::fromTokens (name, "/", {}))
            if (! isPlainPart (part))
                return false;
        return true;
    }

    bool isValidEffectName (const juce::String& name)
    {
        return isPlainPart (name);
    }

    std::optional<juce::File> effectFile (const juce::String& category, const juce::String& name)
    {
        if (! isValidCategoryName (category) || ! isValidEffectName (name))
            return std::nullopt;
        return categoryFolder (category).getChildFile (name + ".efx");
    }

    std::optional<juce::File> fileOfLibraryName (const juce::String& libraryName)
    {
        if (! libraryName.containsChar ('/'))
            return std::nullopt;
        // Splits at the last slash, since only the category may be nested: "a/b/c" is effect "c"
        // in category "a/b".
        return effectFile (libraryName.upToLastOccurrenceOf ("/", false, false),
                           libraryName.fromLastOccurrenceOf ("/", false, false));
    }

    bool addCategory (const juce::String& name)
    {
        return isValidCategoryName (name) && categoryFolder (name).createDirectory();
    }

    bool deleteCategory (const juce::String& name)
    {
        return isValidCategoryName (name) && categoryFolder (name).deleteRecursively();
    }

    bool deleteEffect (const juce::String& category, const juce::String& name)
    {
        const auto file = effectFile (category, name);
        // A file that is already gone counts as deleted; false means a refused name or a failed
        // deletion.
        return file.has_value() && file->deleteFile();
    }
}
