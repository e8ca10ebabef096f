#pragma once

#include <juce_core/juce_core.h>

/** The program folder: every data path of the program is this folder plus a
    relative path. In order:
      - the folder named by ZUV_HOME when that is set (tests and the run script);
      - the executable's folder when it is a portable layout (it holds a
        "setting" folder or the marker file "zuvtone.portable"; the build
        folder carries the marker);
      - otherwise the user's data folder, $XDG_DATA_HOME/zuvtone
        (default ~/.local/share/zuvtone): an installed program never writes
        below its installation prefix. */
juce::String getProgramFolder();

/** The settings file, program folder + "/setting/set.ini". */
juce::String getSettingsPath();

/** A file or folder below the program folder; the relative path uses "/". */
juce::File getProgramFile (const juce::String& relativePath);

/** Creates the data folders the program works in (setting, sound, effect, vst,
    comps, wav, images). Returns false when one of them cannot be created. */
bool createDataFolders();

/** The marker file name that makes an executable's folder a portable program folder. */
inline constexpr const char* portableMarkerName = "zuvtone.portable";

/** Whether the program runs from an installed tree (no ZUV_HOME, no portable layout). */
bool isInstalledLayout();

/** The installed tree's read-only data (<prefix>/share/zuvtone, found relative to
    the executable), or an invalid File when the program does not run from one. */
juce::File getInstalledDataFolder();

/** The installed tree's own plug-ins (<prefix>/lib/zuvtone), or an invalid File. */
juce::File getInstalledModuleFolder();

/** The installed tree's helper programs (<prefix>/libexec/zuvtone), or an invalid File. */
juce::File getInstalledHelperFolder();

/** Fills the program folder from the installed tree's "seed" folder: every file
    that is not there yet is copied; existing user files are never touched.
    Does nothing for a portable layout. Returns false when a copy failed. */
bool seedProgramFolder();
