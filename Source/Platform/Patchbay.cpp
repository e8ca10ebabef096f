#include "Platform/Patchbay.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

juce::File Patchbay::find()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto* name : { "qpwgraph", "qjackctl" })
        for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
            if (folder.startsWithChar ('/'))
                if (const auto file = juce::File (folder).getChildFile (name); file.existsAsFile() && file.hasReadAccess()
                                                                                && access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
                    return file;
    return {};
}

bool Patchbay::open (const juce::File& program)
{
    if (program == juce::File() || ! program.existsAsFile())
        return false;

    // Everything the children use is made before the fork: between fork and
    // exec only async-signal-safe calls.
    const auto file = program.getFullPathName().toStdString();
    char* const argv[] = { const_cast<char*> (file.c_str()), nullptr };

    const auto child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // A grandchild in a session of its own; the child ends at once and is
        // reaped below, so the patchbay is init's to reap.
        setsid();
        if (fork() == 0)
        {
            execv (argv[0], argv);
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
