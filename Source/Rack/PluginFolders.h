#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Where the rack finds plug-ins, and how a plug-in named in an effect file is
    found again on this machine.

    The program's own "vst" folder holds VST 2 modules (downloads and imports).
    Beside it the rack offers what the system has installed: VST 2 in
    /usr/lib/vst, /usr/lib/lxvst, /usr/local/lib/vst, ~/.vst, ~/.lxvst; VST3 in
    /usr/lib/vst3, /usr/local/lib/vst3, ~/.vst3; LV2 in /usr/lib/lv2,
    /usr/local/lib/lv2, ~/.lv2. Setting the environment variable
    ZUV_SYSTEM_PLUGINS to "0" leaves the system folders out (the test
    environment does, so that tests scan only what they put into "vst").

    Effect files name plug-ins in a form that does not depend on this machine's
    folders: a VST 2 module by its file name, a VST3 plug-in by its bundle name
    (both looked up in "vst" first, then in the system folders of the format),
    an LV2 plug-in by its URI. Any thread. */
namespace PluginFolders
{
    /** The program's "vst" folder. */
    juce::File programVstFolder();

    /** Whether the system folders are offered (ZUV_SYSTEM_PLUGINS is not "0"). */
    bool systemFoldersEnabled();

    /** The system folders of a format ("VST", "VST3", "LV2"), existing or not. */
    juce::Array<juce::File> systemFolders (const juce::String& formatName);

    /** One folder set to scan with one format. */
    struct ScanFolder
    {
        juce::String formatName;
        juce::FileSearchPath path;
        bool recursive = false;
    };

    /** What a scan searches: "vst" with the VST 2 format, without subfolders;
        then, when enabled, the existing system folders of VST 2, VST3 and LV2
        (with subfolders). */
    std::vector<ScanFolder> foldersToScan();

    /** Turns a stored description into one for this machine: a VST 2 or VST3
        plug-in is looked up by its file or bundle name ("vst" first, then the
        system folders and their subfolders, where the scan finds them too);
        an LV2 URI and an internal processor stay as they are.
        Returns false when the plug-in is not on this machine (the description
        then names where it was looked for first) or the name is no plain file
        name. Formats other than these four are refused. */
    bool resolveStoredPlugin (juce::PluginDescription& description);

    /** Whether a listed plug-in still exists: its file or bundle for VST 2 and
        VST3; LV2 and internal entries count as existing. */
    bool listedPluginExists (const juce::PluginDescription& description);
}
