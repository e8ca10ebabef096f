#pragma once

#include <juce_core/juce_core.h>

/** The program folder: every data path of the program is this folder plus a
    relative path. It is the folder named by ZUV_HOME when that is set (tests and
    the run script use their own), else the folder that holds the executable. */
juce::String getProgramFolder();

/** The settings file, program folder + "/setting/set.ini". */
juce::String getSettingsPath();

/** A file or folder below the program folder; the relative path uses "/". */
juce::File getProgramFile (const juce::String& relativePath);

/** Creates the data folders the program works in (setting, sound, effect, vst,
    comps, wav, images). Returns false when one of them cannot be created. */
bool createDataFolders();
