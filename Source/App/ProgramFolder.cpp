/*
 * Decides where the program keeps its data and prepares that folder. The settings path, the
 * program files and the data folders all derive from getProgramFolder, whereas the installed
 * folders are found relative to the executable. seedProgramFolder joins the two by copying from
 * the installed tree into the program folder. ZUV_HOME is read anew on each call, but the portable
 * decision is made once and kept.
 */
#include "App/ProgramFolder.h"

#ifndef ZUV_INSTALL_DATA_REL
 #define ZUV_INSTALL_DATA_REL "../share/zuvtone"
#endif
#ifndef ZUV_INSTALL_MODULE_REL
 #define ZUV_INSTALL_MODULE_REL "../lib/zuvtone"
#endif
#ifndef ZUV_INSTALL_HELPER_REL
 #define ZUV_INSTALL_HELPER_REL "../libexec/zuvtone"
#endif

namespace
{
    // JUCE finds the executable through dladdr, which names a program started
    // through PATH by its bare name (then resolved against the working folder);
    // the kernel's link always names the real file.
    juce::File executableFolder()
    {
        const auto self = juce::File ("/proc/self/exe").getLinkedTarget();
        if (self.existsAsFile())
            return self.getParentDirectory();
        // Reached when the link does not lead to an existing file, for example where /proc is not
        // mounted.
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    }

    bool isPortableFolder (const juce::File& folder)
    {
        return folder.getChildFile ("setting").isDirectory()
            || folder.getChildFile (portableMarkerName).existsAsFile();
    }

    juce::File userDataFolder()
    {
        // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
        const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        if (juce::File::isAbsolutePath (xdg))
            return juce::File (xdg).getChildFile ("zuvtone");

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/zuvtone");
    }

    // The layout is a property of the executable's folder; decided once per process.
    bool executableIsPortable()
    {
        // A "setting" folder that appears beside the executable later does not change the layout
        // of the running process.
        static const bool portable = isPortableFolder (executableFolder());
        return portable;
    }

    // Gives an invalid File for a portable layout or a missing folder. ZUV_HOME plays no part
    // here, so an installed program with that variable set still finds its installed data.
    juce::File installedFolder (const char* relative)
    {
        if (executableIsPortable())
            return {};

        const auto folder = executableFolder().getChildFile (relative);
        return folder.isDirectory() ? folder : juce::File();
    }

    bool copyMissing (const juce::File& from, const juce::File& to)
    {
        bool ok = true;
        for (const auto& entry : juce::RangedDirectoryIterator (from, true, "*", juce::File::findFiles))
        {
            const auto source = entry.getFile();
            const auto target = to.getChildFile (source.getRelativePathFrom (from));
            // A file already present stays even if the seed's differs, so a repeated call copies
            // only what is still missing.
            if (target.exists())
                continue;

            // The old result comes last in the chain, so one failure is remembered but does not
            // stop the remaining files from being copied.
            ok = target.getParentDirectory().createDirectory().wasOk() && source.copyFileTo (target) && ok;
        }
        return ok;
    }
}

juce::String getProgramFolder()
{
    const auto home = juce::SystemStats::getEnvironmentVariable ("ZUV_HOME", {});
    // A relative ZUV_HOME is resolved against the current working folder, an absolute one is taken
    // as it is.
    if (home.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (home).getFullPathName();

    if (executableIsPortable())
        return executableFolder().getFullPathName();

    return userDataFolder().getFullPathName();
}

juce::String getSettingsPath()
{
    return getProgramFolder() + "/setting/set.ini";
}

juce::File getProgramFile (const juce::String& relativePath)
{
    // getChildFile takes a path with a leading slash as absolute, which would leave the program
    // folder; "/sound/a.wav" must become "sound/a.wav".
    return juce::File (getProgramFolder()).getChildFile (relativePath.trimCharactersAtStart ("/"));
}

bool createDataFolders()
{
    bool ok = true;
    for (auto* name : { "setting", "sound", "effect", "vst", "comps", "wav", "images" })
        ok = getProgramFile (name).createDirectory().wasOk() && ok;
    return ok;
}

bool isInstalledLayout()
{
    return juce::SystemStats::getEnvironmentVariable ("ZUV_HOME", {}).isEmpty() && ! executableIsPortable();
}

juce::File getInstalledDataFolder()   { return installedFolder (ZUV_INSTALL_DATA_REL); }
juce::File getInstalledModuleFolder() { return installedFolder (ZUV_INSTALL_MODULE_REL); }
juce::File getInstalledHelperFolder() { return installedFolder (ZUV_INSTALL_HELPER_REL); }

bool seedProgramFolder()
{
    const auto installed = getInstalledDataFolder();
    // Having nothing to seed from counts as success.
    if (installed == juce::File() || ! installed.getChildFile ("seed").isDirectory())
        return true;

    const auto seed = installed.getChildFile ("seed");

    const juce::File folder (getProgramFolder());
    return folder.createDirectory().wasOk() && copyMissing (seed, folder);
}
