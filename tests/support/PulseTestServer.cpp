/*
 * Starts a private PulseAudio server in a temporary folder and plays silent streams to a server,
 * for tests. The PulseTestServer constructor writes the script, spawns the server and probes its
 * socket until it answers, so a test should check isReady first. ScopedPulseServer then directs
 * the test, and the programs it starts, to that address through PULSE_SERVER.
 */
#include "support/PulseTestServer.h"
#include "Platform/PulseContext.h"

#include <cstdlib>

// Takes the first match in PATH order and checks only that the file exists, not that it can be
// executed.
juce::String findProgram (const juce::String& name)
{
    juce::StringArray path;
    path.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
    for (const auto& dir : path)
    {
        const auto file = juce::File (dir).getChildFile (name);
        if (file.existsAsFile())
            return file.getFullPathName();
    }
    return {};
}

//==============================================================================
PulseTestServer::PulseTestServer (const juce::StringArray& scriptLines)
{
    // This only picks an unused name; creating the subfolders below makes the folder itself.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuv-pulse-", "", false);
    const auto runtime = folder.getChildFile ("runtime");
    runtime.getChildFile ("pulse").createDirectory();
    runtime.setExecutePermission (true);
    folder.getChildFile ("home").createDirectory();

    juce::StringArray script;
    // Anonymous authentication lets clients in without a cookie that matches this server's.
    script.add ("load-module module-native-protocol-unix auth-anonymous=1 socket="
                + runtime.getChildFile ("pulse/native").getFullPathName());
    script.addArray (scriptLines);
    const auto scriptFile = folder.getChildFile ("server.pa");
    scriptFile.replaceWithText (script.joinIntoString ("\n") + "\n");

    juce::StringPairArray environment;
    environment.set ("HOME", folder.getChildFile ("home").getFullPathName());
    environment.set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
    environment.set ("PULSE_SERVER", getAddress());

    // With --daemonize=no the server stays the direct child, so the pid that gets signalled is the
    // server's own.
    process = std::make_unique<ProgramProcess> (
        juce::StringArray { findProgram ("pulseaudio"), "-n", "-F", scriptFile.getFullPathName(), "--daemonize=no",
                            "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "--enable-memfd=no",
                            "--log-target=file:" + folder.getChildFile ("pulse.log").getFullPathName() },
        environment);

    // Holds only for the probing below; a test needs a ScopedPulseServer of its own to reach this
    // server.
    const ScopedPulseServer address (getAddress());
    // The pauses alone add up to 5 s (100 * 50 ms). A server that has already ended stops the loop
    // early, with ready still false.
    for (int attempt = 0; attempt < 100 && ! ready && process->isRunning(); ++attempt)
    {
        PulseContext probe ("zuv-test probe");
        ready = probe.connect (1000);
        if (! ready)
            juce::Thread::sleep (50);
    }
}

PulseTestServer::~PulseTestServer()
{
    process.reset();   // SIGTERM, then SIGKILL after 5 s
    // Only after the server has ended, since its socket and log are in this folder.
    folder.deleteRecursively();
}

juce::String PulseTestServer::getAddress() const
{
    return "unix:" + folder.getChildFile ("runtime/pulse/native").getFullPathName();
}

//==============================================================================
ScopedPulseServer::ScopedPulseServer (const juce::String& address)
{
    if (const auto* old = std::getenv ("PULSE_SERVER"))
    {
        // Copied, because the setenv below may invalidate the pointer from getenv. The flag tells
        // an empty value from an unset one.
        previous = old;
        hadPrevious = true;
    }
    ::setenv ("PULSE_SERVER", address.toRawUTF8(), 1);
}

// Nested objects must end in reverse order, or an outer address comes back too late.
ScopedPulseServer::~ScopedPulseServer()
{
    if (hadPrevious)
        ::setenv ("PULSE_SERVER", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("PULSE_SERVER");
}

//==============================================================================
PlayingStream::PlayingStream (const juce::String& clientName, const juce::String& device)
{
    juce::StringArray command { findProgram ("paplay"), "--raw", "--client-name=" + clientName };
    if (device.isNotEmpty())
        command.add ("--device=" + device);
    command.add ("/dev/zero");
    // No extra variables are given, so the child inherits PULSE_SERVER as it stands now; a later
    // ScopedPulseServer does not move the stream.
    process = std::make_unique<ProgramProcess> (command, juce::StringPairArray());
}
