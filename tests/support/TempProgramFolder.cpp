/*
 * Redirects ZUV_HOME to a new temporary folder and restores it on destruction; the variable is
 * process-wide, so overlapping objects must be destroyed in reverse order.
 */
#include "support/TempProgramFolder.h"
#include "App/ProgramFolder.h"

#include <cstdlib>
#include <unistd.h>

TempProgramFolder::TempProgramFolder()
{
    previousHome = juce::SystemStats::getEnvironmentVariable ("ZUV_HOME", {});
    root = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("zuv-test-" + juce::String (::getpid()) + "-", "", false);   // test processes run side by side
    root.createDirectory();
    ::setenv ("ZUV_HOME", root.getFullPathName().toRawUTF8(), 1);
    createDataFolders();
}

TempProgramFolder::~TempProgramFolder()
{
    // An empty earlier value is treated like an unset one: the variable is removed.
    if (previousHome.isEmpty())
        ::unsetenv ("ZUV_HOME");
    else
        ::setenv ("ZUV_HOME", previousHome.toRawUTF8(), 1);

    root.deleteRecursively();
}
