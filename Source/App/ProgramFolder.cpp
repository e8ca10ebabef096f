#include "App/ProgramFolder.h"

juce::String getProgramFolder()
{
    const auto home = juce::SystemStats::getEnvironmentVariable ("ZUV_HOME", {});
    if (home.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (home).getFullPathName();

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
               .getParentDirectory()
               .getFullPathName();
}

juce::String getSettingsPath()
{
    return getProgramFolder() + "/setting/set.ini";
}

juce::File getProgramFile (const juce::String& relativePath)
{
    return juce::File (getProgramFolder()).getChildFile (relativePath.trimCharactersAtStart ("/"));
}

bool createDataFolders()
{
    bool ok = true;
    for (auto* name : { "setting", "sound", "effect", "vst", "comps", "wav", "images" })
        ok = getProgramFile (name).createDirectory().wasOk() && ok;
    return ok;
}
