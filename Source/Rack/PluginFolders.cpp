/*
 * Names the folders that hold plug-ins, lists the ones to scan, and turns the path stored in an
 * effect file into one on this machine. Scanning and lookup both build on programVstFolder and
 * systemFolders, with the program's own folder first. Lookup keeps only the last part of a stored
 * path, checks that it is a plain name and tries it in one folder after another. No results are
 * kept between calls, so a change on disk shows at the next call.
 */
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

    /** The first existing candidate named so in the folders; a Windows effect
        naming X.dll finds X.so when there is no X.dll. */
    std::optional<juce::File> findIn (const juce::Array<juce::File>& folders, const juce::String& name)
    {
        for (auto& folder : folders)
        {
            const auto file = folder.getChildFile (name);
            // exists() also accepts a directory, which a VST3 bundle can be.
            if (file.exists())
                return file;
            // Both spellings are tried before the next folder, so Echo.so in an earlier folder
            // wins over Echo.dll in a later one.
            if (file.hasFileExtension ("dll") && file.withFileExtension ("so").existsAsFile())
                return file.withFileExtension ("so");
        }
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
        // Neither kind is looked up on disk, so true does not prove that an LV2 plug-in is
        // installed.
        if (format == InternalPluginFormat::getFormatName() || format == "LV2")
            return true;

        if (format != "VST" && format != "VST3")
            return false;

        const auto name = lastPathPart (description.fileOrIdentifier);
        if (! isPlainFileName (name))
            return false;

        juce::Array<juce::File> folders { programVstFolder() };
        folders.addArray (systemFolders (format));

        if (const auto found = findIn (folders, name))
        {
            description.fileOrIdentifier = found->getFullPathName();
            return true;
        }

        // With no match, "C:\fx\Echo.dll" becomes Echo.dll in the program's folder, and the
        // extension stays as stored.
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
