#include "Rack/PluginFolders.h"
#include "App/ProgramFolder.h"
#include "Rack/InternalPluginFormat.h"

namespace
{
    /** The last part of a stored path, whichever system wrote it. */
    juce::String lastPathPart (const juce::String& path)
    {
        // A string without the separator comes back whole, so both cuts can run on any path:
        // "C:\fx\Echo.dll" gives "Echo.dll". A path that ends in a separator gives an empty name.
        return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    }

    bool isPlainFileName (const juce::String& name)
    {
        // The dot names would make getChildFile resolve to the folder itself or its parent.
        return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\");
    }

    /** The candidate named so directly in the folder; a Windows effect naming
        X.dll finds X.so when there is no X.dll. */
    std::optional<juce::File> findDirectlyIn (const juce::File& folder, const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        if (file.exists())
            return file;
        if (file.hasFileExtension ("dll") && file.withFileExtension ("so").existsAsFile())
            return file.withFileExtension ("so");
        return std::nullopt;
    }

    bool isBundle (const juce::File& folder)
    {
        return folder.hasFileExtension ("vst3;lv2;vst");
    }

    /** The candidate in a subfolder of the folder, as a recursive scan finds
        it (vendors install into a folder of their own: /usr/lib/vst/lsp-plugins);
        bundles are not searched inside, and only a few levels deep. */
    std::optional<juce::File> findBelow (const juce::File& folder, const juce::String& name, int levels)
    {
        if (levels <= 0)
            return std::nullopt;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        {
            const auto sub = entry.getFile();
            if (isBundle (sub) || sub.isSymbolicLink())
                continue;
            if (auto found = findDirectlyIn (sub, name))
                return found;
            if (auto found = findBelow (sub, name, levels - 1))
                return found;
        }
        return std::nullopt;
    }

    /** Where a plug-in of this file or bundle name is on this machine: the
        program's "vst" folder, then each system folder, first by the
        subfolder the writer had it in (vendor/name), then directly, then in
        any subfolder. */
    std::optional<juce::File> findPlugin (const juce::String& formatName, const juce::String& name,
                                          const juce::String& storedSubfolder)
    {
        if (auto found = findDirectlyIn (PluginFolders::programVstFolder(), name))
            return found;

        const auto system = PluginFolders::systemFolders (formatName);
        if (isPlainFileName (storedSubfolder))
            for (auto& folder : system)
                if (auto found = findDirectlyIn (folder.getChildFile (storedSubfolder), name))
                    return found;

        for (auto& folder : system)
            if (auto found = findDirectlyIn (folder, name))
                return found;

        for (auto& folder : system)
            if (auto found = findBelow (folder, name, 3))
                return found;

        return std::nullopt;
    }
}

namespace PluginFolders
{
    juce::File programVstFolder()
    {
        return getProgramFile ("vst");
    }

    bool systemFoldersEnabled()
    {
        return juce::SystemStats::getEnvironmentVariable ("ZUV_SYSTEM_PLUGINS", "1").trim() != "0";
    }

    juce::Array<juce::File> systemFolders (const juce::String& formatName)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        if (formatName == "VST")
            return { juce::File ("/usr/lib/vst"), juce::File ("/usr/lib/lxvst"), juce::File ("/usr/local/lib/vst"),
                     home.getChildFile (".vst"), home.getChildFile (".lxvst") };
        if (formatName == "VST3")
            return { juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3"), home.getChildFile (".vst3") };
        if (formatName == "LV2")
            return { juce::File ("/usr/lib/lv2"), juce::File ("/usr/local/lib/lv2"), home.getChildFile (".lv2") };
        return {};
    }

    std::vector<ScanFolder> foldersToScan()
    {
        std::vector<ScanFolder> result;
        result.push_back ({ "VST", juce::FileSearchPath (programVstFolder().getFullPathName()), false });

        if (! systemFoldersEnabled())
            return result;

        for (auto* format : { "VST", "VST3", "LV2" })
        {
            juce::FileSearchPath path;
            for (auto& folder : systemFolders (format))
                if (folder.isDirectory())
                    path.addIfNotAlreadyThere (folder);

            // A format with no existing folder gets no set, and a scan then drops the entries of a
            // format that has none.
            if (path.getNumPaths() > 0)
                result.push_back ({ format, path, true });
        }
        return result;
    }

    bool resolveStoredPlugin (juce::PluginDescription& description)
    {
        const auto& format = description.pluginFormatName;
        if (format == InternalPluginFormat::getFormatName() || format == "LV2")
            return true;

        if (format != "VST" && format != "VST3")
            return false;

        const auto name = lastPathPart (description.fileOrIdentifier);
        if (! isPlainFileName (name))
            return false;

        const auto subfolder = lastPathPart (description.fileOrIdentifier.dropLastCharacters (name.length() + 1));

        if (const auto found = findPlugin (format, name, subfolder))
        {
            description.fileOrIdentifier = found->getFullPathName();
            return true;
        }

        description.fileOrIdentifier = programVstFolder().getChildFile (name).getFullPathName();
        return false;
    }

    bool listedPluginExists (const juce::PluginDescription& description)
    {
        const auto& format = description.pluginFormatName;
        if (format == "VST" || format == "VST3")
            return juce::File::isAbsolutePath (description.fileOrIdentifier)
                && juce::File (description.fileOrIdentifier).exists();
        return true;
    }
}
