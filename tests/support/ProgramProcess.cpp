/*
 * Runs other programs, either to collect their output or to keep them alive beside a test.
 * runCommand and findWindows go through juce::ChildProcess and return text. ProgramProcess spawns
 * its child itself, to control the environment and keep the pid. Only waitForExit reaps the child
 * and sets exited; the other methods rely on that flag.
 */
#include "support/ProgramProcess.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

juce::String runCommand (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return {};
    // Read before waiting: a child with more output than the pipe holds would block in its write
    // and not end.
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (timeoutMs);
    return output.trim();
}

juce::StringArray findWindows (const juce::String& title, bool onlyVisible)
{
    juce::StringArray command { "xdotool", "search" };
    if (onlyVisible)
        command.add ("--onlyvisible");
    command.addArray ({ "--name", title });

    juce::StringArray ids;
    ids.addLines (runCommand (command));
    ids.removeEmptyStrings();
    return ids;
}

ProgramProcess::ProgramProcess (const juce::StringArray& command, const juce::StringPairArray& environment)
{
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        // Overridden variables are left out here because they are appended below; otherwise the
        // child would get two entries of one name.
        if (! environment.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            envStrings.push_back (*e);
    }
    for (auto& key : environment.getAllKeys())
        envStrings.push_back ((key + "=" + environment[key]).toStdString());

    std::vector<std::string> argStrings;
    for (auto& a : command)
        argStrings.push_back (a.toStdString());

    std::vector<char*> argv, envp;
    // These pointers refer into argStrings and envStrings, so both must be complete by now and
    // outlive the spawn.
    for (auto& a : argStrings) argv.push_back (a.data());
    for (auto& e : envStrings) envp.push_back (e.data());
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    if (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
}

ProgramProcess::~ProgramProcess()
{
    if (isRunning())
    {
        sendSignal (SIGTERM);
        if (waitForExit (5000) == -1 && ! exited)
        {
            sendSignal (SIGKILL);
            waitForExit (5000);
        }
    }
}

bool ProgramProcess::isRunning() const
{
    if (pid <= 0 || exited)
        return false;
    siginfo_t info {};
    // WNOWAIT leaves the exit status for waitForExit to collect. While the child runs, waitid
    // succeeds with si_pid still 0, hence the zeroed info.
    return ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

int ProgramProcess::waitForExit (int timeoutMs)
{
    if (pid <= 0)
        return -1;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! exited)
    {
        int status = 0;
        const auto r = ::waitpid (pid, &status, WNOHANG);
        if (r == pid)
        {
            exited = true;
            // A death by signal follows the shell convention: SIGTERM (15) gives 143.
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            break;
        }
        if (juce::Time::getMillisecondCounter() > end)
            return -1;
        juce::Thread::sleep (20);
    }
    return exitCode;
}

void ProgramProcess::sendSignal (int signalNumber)
{
    // Once the child is reaped the system may reuse its pid, and a signal could hit another
    // process.
    if (pid > 0 && ! exited)
        ::kill (pid, signalNumber);
}
